// make_corpus: writes the seed corpus of image_fuzzer into a folder.
//
//   make_corpus FOLDER
//
// Every seed is made by the disc builder, the same on every run
// (discbuilder/corpus_discs.h tells what they hold): sound discs of each
// geometry in both layouts, then damaged copies that lead the fuzzer
// straight to the reader's and the loader's rarer paths. Small seeds matter
// as much as whole discs: a disc cut just past its directory runs every
// command at a tenth of the cost of the whole disc.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "base/record_sink.h"
#include "render/text_renderer.h"
#include "discbuilder/corpus_discs.h"
#include "discbuilder/host_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus FOLDER\n");
    return 1;
  }
  // The writer's line for each seed made, as korlix prints it.
  korlix::TextRenderer renderer;
  const korlix::SinkScope installed(renderer);
  try {
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int written = 0;
    for (const korlix::discbuilder::CorpusDisc& disc : korlix::discbuilder::corpus_discs()) {
      korlix::discbuilder::write_bytes(folder / disc.name, disc.bytes);
      ++written;
    }
    std::printf("%d seeds in %s\n", written, folder.string().c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_corpus: %s\n", failure.what());
    return 1;
  }
  return 0;
}
