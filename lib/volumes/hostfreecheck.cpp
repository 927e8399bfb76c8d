// Links every object of the volume library with the reader and nothing of the host layer (see
// CMakeLists.txt): that it links at all is the check. It does nothing when run.
int main() { return 0; }
