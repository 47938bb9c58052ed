// Writes the bundled sample documents into a folder (the repository's samples/ by the `samples` target).
#include <iostream>

#include "samples/sample_documents.h"
#include "tests/support/bytes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: imbrel-make-samples FOLDER\n";
        return 2;
    }
    for (const samples::SampleDocument& sample : samples::SampleDocuments()) {
        const std::string path = std::string(argv[1]) + "/" + sample.fileName;
        const docwriter::Bytes bytes = sample.document.bytes();
        if (!docwriter::WriteFile(path, bytes)) {
            std::cerr << path << ": cannot be written\n";
            return 1;
        }
        std::cout << "wrote " << path << " (" << bytes.size() << " bytes)\n";
    }
    return 0;
}
