// Test hook of the GDI font stand-in.
#pragma once

class GlyphSource;

// The source every later CreateFontA and EnumFontFamiliesExA uses (not owned;
// the caller keeps it alive while fonts made from it live); null restores the
// system source.
void SetGlyphSourceForTests(GlyphSource* source);
