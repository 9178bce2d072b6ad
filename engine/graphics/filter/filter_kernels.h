// Software filter kernels: BGRA pixels in, BGRA pixels out, one call per filter
// pass. Every kernel works on the source's width x height and returns 0, or -1
// (bad images, a refused parameter, no memory) with the destination untouched.
#pragma once
#include <cstdint>

#include "graphics/filter/filter_params.h"

struct BaseImage;

// An A8R8G8B8 base image as a pixel rectangle.
FilterPixels FilterPixelsOf(BaseImage* image);

// The destination is as large as the source (the down-scale: source / factor);
// only the bright clip reads it (pixels it does not write keep their value).
int FilterMonoPixels(const FilterPixels& src, const FilterPixels& dst, const MonoParams& p);
int FilterGaussPixels(const FilterPixels& src, const FilterPixels& dst, const GaussParams& p);
int FilterDownScalePixels(const FilterPixels& src, const FilterPixels& dst, int factor);
int FilterBrightClipPixels(const FilterPixels& src, const FilterPixels& dst, const BrightClipParams& p);
int FilterHsbPixels(const FilterPixels& src, const FilterPixels& dst, const HsbParams& p);
int FilterInvertPixels(const FilterPixels& src, const FilterPixels& dst);
int FilterLevelPixels(const FilterPixels& src, const FilterPixels& dst, const LevelParams& p);
int FilterTwoColorPixels(const FilterPixels& src, const FilterPixels& dst, const TwoColorParams& p);
int FilterGradientMapPixels(const FilterPixels& src, const FilterPixels& dst, const GradientMapParams& p);
int FilterPremulAlphaPixels(const FilterPixels& src, const FilterPixels& dst);

// The Gauss weights of a kernel width of 8, 16 or 32 (through the cache), each
// divided by their sum; entries from width / 2 on are 0. -1 below power 1e-7.
int GetGaussWeightsF(int kernelWidth, float power, float weights[16]);

// The kernel of p.type.
int RunFilterKernel(const FilterParams& p, const FilterPixels& src, const FilterPixels& dst);
// Output size of a filter over a w x h source (the down-scale divides it).
void FilterOutputSize(const FilterParams& p, int w, int h, int* outW, int* outH);
