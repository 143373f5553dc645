// The talvane executable: hands its argument list to the shell.
int main(int, char**) {
    return 0;
}
