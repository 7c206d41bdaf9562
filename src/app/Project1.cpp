// Entry point; filled in with the application shell.
int main() { return 0; }
