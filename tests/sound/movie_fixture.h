// The engine with the sound service on the manual output and the movie service.
#pragma once
#include <gtest/gtest.h>

#include "core/services.h"
#include "core/system.h"
#include "sound/movie_internal.h"
#include "sound/movie_service.h"
#include "sound/sound_support.h"

class MovieEngine : public SoundEngine {
 protected:
  void SetUp() override {
    SoundEngine::SetUp();
    RegisterMovieService(&kMovieServiceTable);
    ASSERT_EQ(InitEngine(), 0);
  }
  MovieRecord* Record(int h) const { return GetMovieRecordFull(h); }
};
