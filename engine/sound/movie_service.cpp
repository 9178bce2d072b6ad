#include "sound/movie_service.h"

#include "sound/movie.h"
#include "sound/movie_theora.h"

constinit const MovieService kMovieServiceTable = {
    .BuildYuvToRgbTables = BuildYuvToRgbTables,
    .InitMovieModule = InitMovieModule,
    .TermMovieModule = TermMovieModule,
    .CheckMovieModuleReady = CheckMovieModuleReady,
    .PauseAllMovies = PauseAllMovies,
    .ResumeAllMovies = ResumeAllMovies,
    .OpenMovieHandle = OpenMovieHandle,
    .GetMovieRecord = GetMovieRecord,
    .SetMovieFrameCallback = SetMovieFrameCallback,
    .RefreshMovieFrame = RefreshMovieFrame,
    .CopyMovieLoadSettings = CopyMovieLoadSettings,
    .ConvertTheoraFrame = ConvertTheoraFrame,
    .GetTheoraYuvSurface = GetTheoraYuvSurface,
    .MarkMovieSurfaceLost = MarkMovieSurfaceLost,
};
