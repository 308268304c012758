// Keeps the game library non-empty while its first components are being written; the
// components register themselves from their own files.
namespace arcpark_game {
int LibraryMarker = 0;
}
