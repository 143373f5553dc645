// Placeholder translation unit; the format writers live beside it.
namespace talvane_writers {}
