#pragma once
// Connects the movie players to the palette manager: their palette changes
// go to it, and true-colour frames find their colours in its palette.
void connect_movie_palette();
