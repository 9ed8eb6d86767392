// The small disc that the COPY and MERGE tests start from: two files, so a
// test can name the sectors each one lies on.
#pragma once

#include "discbuilder/disc_builder.h"

namespace korlix::testing {

// A 40-track single-sided disc holding GAME.COM (5000 numbered bytes) and
// NOTES.TXT (300). GAME.COM fills track 02 from sector 04 and track 03 to
// sector 03 (blocks 1-3); NOTES.TXT is the one piece at track 03, sector 06
// (block 4); the directory is track 02, sectors 00-03.
discbuilder::DiscBuilder two_file_disc();

}  // namespace korlix::testing
