// The discs of the fuzzer's seed corpus, made by the disc builder the same
// on every run: sound discs of each geometry in both layouts (and standard
// DSK images, sound and damaged), then damaged copies that lead straight to
// the reader's and the loader's rarer paths (cut files, odd header fields,
// broken track lists, sectors recorded with read errors, hostile directory
// entries). The fuzzer starts from them, and
// tests that must hold on every kind of damage run over them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korlix::discbuilder {

struct CorpusDisc {
  std::string name;  // what the disc holds, e.g. "dsk-40x1-sector-crc-error"
  std::vector<std::uint8_t> bytes;
};

// Every disc of the corpus, in a fixed order, each under its own name.
std::vector<CorpusDisc> corpus_discs();

}  // namespace korlix::discbuilder
