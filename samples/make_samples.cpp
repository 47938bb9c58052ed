// Writes the bundled sample documents into a folder (the repository's samples/ by the `samples` target).
#include <fstream>
#include <iostream>

#include "samples/sample_documents.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: imbrel-make-samples FOLDER\n";
        return 2;
    }
    for (const samples::SampleDocument& sample : samples::SampleDocuments()) {
        const std::string path = std::string(argv[1]) + "/" + sample.fileName;
        const docwriter::Bytes bytes = sample.document.bytes();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) {
            std::cerr << path << ": cannot be written\n";
            return 1;
        }
        std::cout << "wrote " << path << " (" << bytes.size() << " bytes)\n";
    }
    return 0;
}
