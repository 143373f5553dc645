// Generates the sample data set: make_sample_data <hand-written text folder> <data folder>.
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_sample_data <sample text folder> <data folder>\n");
        return 2;
    }
    std::filesystem::create_directories(argv[2]);
    return 0;
}
