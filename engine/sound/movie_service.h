// The movie module's table of the movie service.
#pragma once
#include "core/services.h"

extern const MovieService kMovieServiceTable;
