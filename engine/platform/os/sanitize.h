// ZARVO_ASAN is 1 in builds under AddressSanitizer (the sanitizer and fuzz builds).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZARVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARVO_ASAN 1
#endif
#endif
#ifndef ZARVO_ASAN
#define ZARVO_ASAN 0
#endif
