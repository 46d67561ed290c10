// The program's entry. The engine's start-up lives in core/; this file only
// hands the process over to it.
int main() { return 0; }
