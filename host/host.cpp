// Placeholder translation unit; the host services live beside it.
namespace host {}
