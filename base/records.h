// The records of a run: what the image reader, the directory and the
// commands found, handed up as plain data (base/record_sink.h) and turned
// into words only by a renderer. A record holds facts, never text made for
// a reader: numbers as numbers, a name as the entry's own bytes. Each one is
// a small struct with fixed fields, complete in itself, so that the text
// renderer can print it the moment it arrives and a renderer for scripts
// can give every fact it holds; records compare equal field by field.
//
// The value types the records share (the image layouts, a track and
// sector, the state of a file's piece) are defined here, below every layer
// that decides them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/report.h"

namespace korlix {

// --- Values the records share ----------------------------------------------

// The layouts of an image file: a RAW dump of its sectors, the extended
// DSK format (a Disk-Info block, then a Track-Info block before each
// track), or the standard DSK format, its older form with one length for
// every track, which KORLIX reads but never writes.
enum class ImageFormat : std::int32_t { Unknown = 0, Raw = 1, Dsk = 2, StandardDsk = 3 };

struct TrackSector {
  std::int32_t track;   // linear track, counting the system tracks
  std::int32_t sector;  // 0-9

  bool operator==(const TrackSector&) const = default;
};

// What the image says of one 512-byte piece of a file.
enum class PieceStatus : std::int32_t {
  Sound,             // the image holds the sector, read without error
  OutsideImage,      // its track lies outside the image
  MissingFromImage,  // the image lacks the sector, or the file ends inside it
  ReadError,         // recorded, but the controller could not read it
};

// A directory entry's 12 name bytes as the disc holds them: the user byte,
// eight name bytes and three extension bytes, space padded, the attribute
// bits (bit 7) included.
inline constexpr std::size_t RECORD_NAME_BYTES = 12;
using RecordName = std::array<std::uint8_t, RECORD_NAME_BYTES>;

// --- The image ---------------------------------------------------------------

// An image the reader opened and recognised. Tracks per side and sides are
// the Disk-Info block's signed fields as they stand (a RAW dump's from its
// length), whatever a damaged header makes of them.
struct OpenedImage {
  std::string path;  // as the command was given it
  ImageFormat format = ImageFormat::Unknown;
  std::int32_t tracks = 0;
  std::int32_t sides = 0;

  bool operator==(const OpenedImage&) const = default;
};

// The layout and geometry of the image a report is about, stated as the
// report's first line (CHECK's).
struct ImageAnnounced {
  ImageFormat format = ImageFormat::Unknown;
  std::int32_t tracks = 0;
  std::int32_t sides = 0;

  bool operator==(const ImageAnnounced&) const = default;
};

// A new image the writer created: one side for 10 or fewer sectors per
// cylinder, two otherwise.
struct CreatedImage {
  std::string path;
  ImageFormat format = ImageFormat::Unknown;
  std::int32_t tracks = 0;
  std::int32_t sides = 0;

  bool operator==(const CreatedImage&) const = default;
};

// What the reader could not read as recorded while it read cylinder by
// cylinder; the work goes on.
enum class ReaderWarningKind : std::int32_t {
  TrackInvalid,    // a side of the cylinder could not be read whole: both
                   // sides now have the standard Track-Info blocks
  SectorNotFound,  // sector id `sector` is not in its side's list of the
                   // loaded cylinder: the blank sector stands in for it
};
struct ReaderWarning {
  ReaderWarningKind kind = ReaderWarningKind::TrackInvalid;
  // The cylinder read; for SectorNotFound the one the caller names, which
  // may not be the cylinder loaded.
  std::int32_t cylinder = 0;
  std::int32_t sector = 0;  // SectorNotFound: the sector id; else 0

  bool operator==(const ReaderWarning&) const = default;
};

// A piece of a file that the image could not supply as recorded (never a
// sound one), where GET, DELGET and COMP read it. Its bytes were used all
// the same, and the run fails.
struct PieceWarning {
  TrackSector where{};
  PieceStatus status = PieceStatus::MissingFromImage;

  bool operator==(const PieceWarning&) const = default;
};

// --- Reports -----------------------------------------------------------------

// A failure that halts the command: its class and its message, whole.
// A halt with several failures (PUT's names) tells each; those after the
// first are `further`, under the first's "*** KORLIX HALTED ***".
struct ErrorReport {
  ErrorClass error_class = ErrorClass::Syntax;
  std::string message;
  bool further = false;
  // Found: the message names a path KORLIX found in a folder.
  PathOrigin paths = PathOrigin::Typed;

  bool operator==(const ErrorReport&) const = default;
};

// The end of a run, with the exit status it gives.
struct RunEnd {
  std::int32_t status = 0;

  bool operator==(const RunEnd&) const = default;
};

// --- DIR and DELDIR ----------------------------------------------------------

// One file of a listing, from its extent 0 entry and the chain of extents
// after it. For DELDIR the user byte is 0: deleted entries are kept as user
// 0 so that the extents of one deleted file chain together.
struct DirFile {
  RecordName name{};
  std::int32_t user = 0;
  bool read_only = false;    // bit 7 of the first extension byte
  bool system = false;       // bit 7 of the second
  std::int32_t extents = 0;  // entries in its chain
  std::int32_t records = 0;  // of 128 bytes; an entry's rc above 128 counts as 128
  std::int32_t bytes = 0;    // records x 128
  // The block numbers its entries name for those records (one per 16
  // records, a part block counting whole), in file order, 0 included.
  std::vector<std::int32_t> blocks;

  bool operator==(const DirFile&) const = default;
};

// The end of a listing: how many files matched.
struct DirSummary {
  std::int32_t files = 0;

  bool operator==(const DirSummary&) const = default;
};

// --- MAP -----------------------------------------------------------------------

// The block map comes as its size, then rows of at most 16 blocks in block
// order, then its end.
inline constexpr std::int32_t MAP_ROW_BLOCKS = 16;

struct MapBegin {
  std::int32_t blocks = 0;  // blocks of the data area

  bool operator==(const MapBegin&) const = default;
};

struct MapRow {
  std::int32_t first_block = 0;
  std::int32_t count = 0;  // 1 to 16
  // The owner of each block, first_block first: the number of the file
  // that owns it (a later file wins a block claimed twice), or -1 for a
  // free block; -1 past count.
  std::array<std::int32_t, MAP_ROW_BLOCKS> owners{};

  bool operator==(const MapRow&) const = default;
};

struct MapEnd {
  bool operator==(const MapEnd&) const = default;
};

// --- COMP ----------------------------------------------------------------------

// The sections of a comparison, in order: the images' geometry, their
// system sectors, their directories, then one section for each file of
// image 1 that image 2 holds too.
enum class CompSection : std::int32_t { Geometry, DosSectors, Directory, File };

enum class CompFinding : std::int32_t {
  Tracks,        // Geometry: the tracks per side differ
  Sides,         // Geometry: the sides differ
  DosSector,     // DosSectors: one of the 20 system sectors differs
  OnlyInImage1,  // Directory: a file only image 1 holds
  OnlyInImage2,  // Directory: a file only image 2 holds
  Sizes,         // File: the sizes differ
  Bytes,         // File: a piece of the file differs
};

// One difference of a section. Which fields tell something depends on the
// finding; the others stay 0.
struct CompDifference {
  CompSection section = CompSection::Geometry;
  CompFinding finding = CompFinding::Tracks;
  // File: image 1's entry of the file compared. OnlyInImage1 and
  // OnlyInImage2: the file that only one image holds.
  RecordName name{};
  // Tracks, Sides: each image's count. Sizes: each file's bytes.
  std::int32_t value1 = 0;
  std::int32_t value2 = 0;
  std::int32_t sector = 0;  // DosSector: the logical sector, 0-19
  // Bytes: the piece's offset in the file, and where each image holds it.
  std::int32_t offset = 0;
  TrackSector where1{};
  TrackSector where2{};

  bool operator==(const CompDifference&) const = default;
};

// The end of a section, after its differences.
struct CompSectionEnd {
  CompSection section = CompSection::Geometry;
  RecordName name{};  // File: image 1's entry of the file
  std::int32_t differences = 0;
  // File: false when either file has no block list to compare (no
  // records), so nothing was compared.
  bool compared = true;

  bool operator==(const CompSectionEnd&) const = default;
};

// --- CHECK, GET and DELGET: a file's problems ---------------------------------

// What is wrong with a file, as CHECK finds it in its entries and its
// pieces (GET and DELGET name those of its entries).
enum class FileProblemKind : std::int32_t {
  OverfullExtent,  // an entry's rc says more than its eight blocks hold
  DirectoryBlock,  // a block of the file holds the directory
  BeyondDataArea,  // a block number past the disc's data area
  SharedBlock,     // another file claims the block too
  UnsoundPiece,    // a 512-byte piece the image cannot supply as recorded
  MissingExtent,   // the extent chain ends before a later extent of the name
};

// One problem of a file. Which fields tell something depends on the kind;
// the others keep their defaults.
struct FileProblem {
  FileProblemKind kind = FileProblemKind::SharedBlock;
  std::int32_t first_byte = 0;  // the bytes of the file it affects, inclusive
  std::int32_t last_byte = 0;
  std::int32_t block = 0;  // the block kinds: the block number
  // SharedBlock: the other file's extent 0 entry, of the files whose claims
  // count (the live files, when a deleted file is checked).
  RecordName other{};
  TrackSector where{};  // UnsoundPiece: where GET reads the piece
  PieceStatus piece = PieceStatus::Sound;
  // OverfullExtent: the extent and its rc. MissingExtent: the missing extent
  // and the next one present.
  std::int32_t extent = 0;
  std::int32_t value = 0;

  bool operator==(const FileProblem&) const = default;
};

// --- CHECK -----------------------------------------------------------------------

// A report comes as the image (ImageAnnounced), the directory sectors the
// loader could not take as recorded, the extents that belong to no file,
// each file checked and the count.

// A directory sector (0-3) that the loader could not take as recorded.
struct DirectorySectorFinding {
  std::int32_t number = 0;  // 0-3: entries 16 x number to 16 x number + 15
  TrackSector where{};      // the cylinder and sector id, as the loader's warnings name them
  bool unreadable = false;  // not found, or its side not read whole; else recorded with a read error

  bool operator==(const DirectorySectorFinding&) const = default;
};

// Entries of extent 1 or more whose name has no extent 0 entry: no file
// reads them. One record per name.
struct OrphanExtents {
  RecordName name{};                  // the first such entry's
  std::vector<std::int32_t> extents;  // their extent numbers, ascending, each once

  bool operator==(const OrphanExtents&) const = default;
};

// What CHECK says of a file: damaged when it has a problem, else empty
// when it has no records (no damage: GET writes it as an empty PC file),
// else sound.
enum class CheckVerdict : std::int32_t { Ok, Empty, Damaged };

struct CheckedFile {
  RecordName name{};  // its extent 0 entry
  std::int32_t bytes = 0;
  CheckVerdict verdict = CheckVerdict::Ok;
  std::vector<FileProblem> problems;  // in file order; none unless damaged

  bool operator==(const CheckedFile&) const = default;
};

struct CheckSummary {
  std::int32_t checked = 0;
  std::int32_t damaged = 0;

  bool operator==(const CheckSummary&) const = default;
};

// --- GET and DELGET ------------------------------------------------------------

// Each file comes as its start (the PC path chosen), then when its PC file
// was opened the problems of its entries (one EntryProblem each) and a
// PieceWarning for each piece the image could not supply, then its end;
// after the last file the count.

struct ExtractStart {
  RecordName name{};  // its extent 0 entry
  std::string path;   // the PC path it goes to

  bool operator==(const ExtractStart&) const = default;
};

// A problem of the entries of the file being extracted: the copy is
// written all the same, but it is not what the file held.
struct EntryProblem {
  FileProblem problem;

  bool operator==(const EntryProblem&) const = default;
};

enum class ExtractOutcome : std::int32_t {
  Written,          // the PC file holds the file at its recorded length
  IsTheImage,       // the path is the image's own file: refused
  IsAnArchiveImage, // the path is the file of another image of the archive being read: refused
  NotOpened,        // the PC file could not be opened for writing
  NotWrittenWhole,  // a write or the close failed
};

struct ExtractEnd {
  RecordName name{};
  std::string path;
  ExtractOutcome outcome = ExtractOutcome::Written;

  bool operator==(const ExtractEnd&) const = default;
};

struct ExtractSummary {
  std::int32_t written = 0;  // files written in full

  bool operator==(const ExtractSummary&) const = default;
};

// --- Archives -------------------------------------------------------------------

// An archive's run is, for each image, its head and then the records of
// the command's run on that image alone; then the summary.
struct ArchiveImage {
  std::string path;  // the folder named, joined with the image's place in it

  bool operator==(const ArchiveImage&) const = default;
};

// The end of one image's run, with the exit status its run alone would
// have: 2 when it failed, or when CHECK's specification matched nothing on
// it; else 0.
struct ArchiveImageEnd {
  std::int32_t status = 0;

  bool operator==(const ArchiveImageEnd&) const = default;
};

struct ArchiveSummary {
  std::int32_t images = 0;  // 0: the folder holds no disc image
  std::int32_t with_errors = 0;

  bool operator==(const ArchiveSummary&) const = default;
};

// --- NEW, PUT and COPY -------------------------------------------------------

// What a new image cannot hold as the image it copies recorded it, found
// while COPY (and PUT, which starts from a copy) lays out the tracks; each
// one fails the run. The system sectors NEW reads come as pieces
// (PieceWarning), since they are read, not copied track by track.
enum class CopyLossKind : std::int32_t {
  // A DSK track also holds sectors that are not Einstein sectors (ids 0-9
  // of 512 bytes): only its Einstein sectors are copied.
  ForeignSectors,
  // A sector left out (cut short by the end of a DSK file) or one that a
  // RAW dump cannot hold as recorded (missing, or read with an error).
  Piece,
};
struct CopyLoss {
  CopyLossKind kind = CopyLossKind::Piece;
  // The linear track; for Piece also the sector id (ForeignSectors: 0).
  TrackSector where{};
  // Piece: what the source image holds there (never Sound). ForeignSectors:
  // Sound.
  PieceStatus piece = PieceStatus::MissingFromImage;

  bool operator==(const CopyLoss&) const = default;
};

// Why PUT passes over an entry of its source folder.
enum class PutSkipReason : std::int32_t {
  NotRegular,  // a subfolder, a FIFO, a device, a link to none of them
  Hidden,      // its name begins with '.'
};

// An entry of PUT's source folder that it does not put: passed over, and
// the run goes on.
struct PutSkipped {
  std::string path;  // the folder as typed joined with the entry's name
  PutSkipReason reason = PutSkipReason::NotRegular;

  bool operator==(const PutSkipped&) const = default;
};

// A deleted file that PUT writes over, since it took the file's entry or a
// block the file's entries name: told once a file, and only when PUT had
// no other room.
struct PutOverwritten {
  RecordName name{};  // as DELDIR names it: user byte 0

  bool operator==(const PutOverwritten&) const = default;
};

// A PC file PUT places on the new disc, told once the new image's file is
// created and before its tracks are written (which can still fail).
struct FilePut {
  RecordName name{};  // its entries' 12 name bytes: user 0, no attributes
  std::string pc_path;
  std::int32_t length = 0;   // the PC file's bytes
  std::int32_t records = 0;  // of 128 bytes, the last filled up with 0x1A
  // The blocks it was given, in file order, and its directory entries
  // (0-63), extent 0 first; a file of no bytes has one entry and no block.
  std::vector<std::int32_t> blocks;
  std::vector<std::int32_t> entries;

  bool operator==(const FilePut&) const = default;
};

// The end of a PUT whose new image was written, read back and named: how
// many files it holds that the source did not.
struct PutSummary {
  std::int32_t files = 0;

  bool operator==(const PutSummary&) const = default;
};

// The last of a NEW, PUT or COPY run whose new image has its name: the
// image is made. When the run named losses (what the new image could not
// hold as the source recorded it), the image was made without them.
struct ImageMade {
  std::string path;  // as typed
  bool losses_named = false;

  bool operator==(const ImageMade&) const = default;
};

// --- MERGE ---------------------------------------------------------------------

// A merge of several reads of one disc comes as each read (MergeRead, then
// the reader's warnings about it, the tracks of it that hold sectors that are
// not Einstein sectors as CopyLoss, and MergeDuplicate when it counts once),
// the new image (CreatedImage), each sector that is not sound after the merge
// (MergedSector) and the counts (MergeSummary); then CHECK's directory
// findings of the new image, each of its files (MergedFile), the files of one
// read's directory only (ReadDirectoryOnly), the tracks worth reading again
// (ReadAgain) and ImageMade.

// A read, numbered from 1 in the order the command names it, told before
// it is opened.
struct MergeRead {
  std::int32_t number = 0;
  std::string path;  // as typed

  bool operator==(const MergeRead&) const = default;
};

// A read whose every sector is that of an earlier read: it counts once, as
// the earlier.
struct MergeDuplicate {
  std::int32_t read = 0;
  std::int32_t same_as = 0;

  bool operator==(const MergeDuplicate&) const = default;
};

// What the merge made of a sector: sound (a sound copy that no sound copy
// contradicts, or unmarked copies that two reads confirm), contested
// (sound copies differ), unconfirmed (resting on unmarked copies that do
// not confirm it), a read error (only copies recorded with one hold it), or
// missing from every read.
enum class MergeOutcome : std::int32_t { Sound, Contested, Unconfirmed, ReadError, Missing };

// A sector that is not sound after the merge.
struct MergedSector {
  TrackSector where{};  // linear track and sector id
  MergeOutcome outcome = MergeOutcome::Missing;
  std::int32_t taken_from = 0;  // the read whose copy the new image holds; 0 when missing
  // Contested: the sound reads that hold the copy taken, and the sound reads.
  std::int32_t holders = 0;
  std::int32_t sound_reads = 0;
  // The reads (that count) whose copy holds the bytes taken, and those
  // whose copy holds other bytes; a read that lacks the sector is in neither.
  std::vector<std::int32_t> agreed;
  std::vector<std::int32_t> differed;

  bool operator==(const MergedSector&) const = default;
};

struct MergeSummary {
  std::int32_t reads = 0;  // that count
  std::int32_t sectors = 0;
  std::int32_t sound_in_every_read = 0;
  std::int32_t mended = 0;
  std::int32_t contested = 0;
  std::int32_t unconfirmed = 0;
  std::int32_t read_error = 0;
  std::int32_t missing = 0;

  bool operator==(const MergeSummary&) const = default;
};

// A file of the new image's directory: CHECK's verdict and problems on the
// new image, and the reads in which it was whole.
struct MergedFile {
  RecordName name{};  // its extent 0 entry
  std::int32_t bytes = 0;
  CheckVerdict verdict = CheckVerdict::Ok;
  std::vector<std::int32_t> whole_in;  // read numbers, ascending
  std::vector<FileProblem> problems;   // in file order; none unless damaged

  bool operator==(const MergedFile&) const = default;
};

// A file that a read's own directory lists and the new image's does not.
struct ReadDirectoryOnly {
  RecordName name{};  // its extent 0 entry in that read
  std::int32_t read = 0;

  bool operator==(const ReadDirectoryOnly&) const = default;
};

// The linear tracks that hold a sector that is not sound after the merge:
// those where such a sector belongs to a file, the directory or the system
// tracks, and the others, each ascending.
struct ReadAgain {
  std::vector<std::int32_t> for_files;
  std::vector<std::int32_t> for_free_space;
  std::int32_t sides = 1;  // a two-sided disc names each track's cylinder and side

  bool operator==(const ReadAgain&) const = default;
};

// --- DRAW ----------------------------------------------------------------------

// DRAW's records. A run comes as, for each image, its head (DrawImage),
// what the reader says of it and then what CHECK found on it (DrawnImage);
// then the file drawn and the counts (DrawSummary).

// An image about to be read for the picture.
struct DrawImage {
  std::string path;    // as the archive's "Image:" line shows it
  bool found = false;  // the path holds a part KORLIX found in a folder

  bool operator==(const DrawImage&) const = default;
};

// CHECK's findings on the image just read, and the status its run alone
// would have: 2 when it could not be read or something of it is damaged.
struct DrawnImage {
  std::vector<DirectorySectorFinding> directory_sectors;
  std::vector<OrphanExtents> orphans;
  std::vector<CheckedFile> files;
  std::int32_t damaged = 0;
  std::int32_t status = 0;

  bool operator==(const DrawnImage&) const = default;
};

// What DRAW makes: a picture of one disc, or a page for one or more.
enum class DrawingKind : std::int32_t { Svg, Html };

// The end of the drawing: the file (made, or not after a report) and how
// many images it holds, how many with errors. No image: nothing is made.
struct DrawSummary {
  std::string path;  // as typed
  DrawingKind kind = DrawingKind::Svg;
  bool made = false;
  std::int32_t images = 0;
  std::int32_t with_errors = 0;

  bool operator==(const DrawSummary&) const = default;
};

// Any one record, for a sink that keeps what it is handed (the tests' log,
// the fuzzer's) and reads it back by kind.
using AnyRecord =
    std::variant<OpenedImage, ImageAnnounced, CreatedImage, ReaderWarning, PieceWarning, ErrorReport, RunEnd,
                 DirFile, DirSummary, MapBegin, MapRow, MapEnd, CompDifference, CompSectionEnd,
                 DirectorySectorFinding, OrphanExtents, CheckedFile, CheckSummary, ExtractStart, EntryProblem,
                 ExtractEnd, ExtractSummary, ArchiveImage, ArchiveImageEnd, ArchiveSummary, CopyLoss,
                 PutSkipped, PutOverwritten, FilePut, PutSummary, ImageMade, MergeRead, MergeDuplicate,
                 MergedSector, MergeSummary, MergedFile, ReadDirectoryOnly, ReadAgain,
                 DrawImage, DrawnImage, DrawSummary>;

// --- The list of kinds ----------------------------------------------------------

// Every kind of record, once, in the order of this file: KIND(Name) for
// each. The sink's functions (base/record_sink.h) and the variant below are
// made from it, so a new kind is its struct above, one line here, and one
// function in each renderer, which does not compile until it has it.
#define KORLIX_RECORD_KINDS(KIND) \
  KIND(OpenedImage)               \
  KIND(ImageAnnounced)            \
  KIND(CreatedImage)              \
  KIND(ReaderWarning)             \
  KIND(PieceWarning)              \
  KIND(ErrorReport)               \
  KIND(RunEnd)                    \
  KIND(DirFile)                   \
  KIND(DirSummary)                \
  KIND(MapBegin)                  \
  KIND(MapRow)                    \
  KIND(MapEnd)                    \
  KIND(CompDifference)            \
  KIND(CompSectionEnd)            \
  KIND(DirectorySectorFinding)    \
  KIND(OrphanExtents)             \
  KIND(CheckedFile)               \
  KIND(CheckSummary)              \
  KIND(ExtractStart)              \
  KIND(EntryProblem)              \
  KIND(ExtractEnd)                \
  KIND(ExtractSummary)            \
  KIND(ArchiveImage)              \
  KIND(ArchiveImageEnd)           \
  KIND(ArchiveSummary)            \
  KIND(CopyLoss)                  \
  KIND(PutSkipped)                \
  KIND(PutOverwritten)            \
  KIND(FilePut)                   \
  KIND(PutSummary)                \
  KIND(ImageMade)                 \
  KIND(MergeRead)                 \
  KIND(MergeDuplicate)            \
  KIND(MergedSector)              \
  KIND(MergeSummary)              \
  KIND(MergedFile)                \
  KIND(ReadDirectoryOnly)         \
  KIND(ReadAgain)                 \
  KIND(DrawImage)                 \
  KIND(DrawnImage)                \
  KIND(DrawSummary)

// The variant of the listed kinds: the list gives ", Kind" for each, after
// a first type that only takes the leading comma and is dropped.
template <class Dropped, class... Kinds>
using VariantAfterFirst = std::variant<Kinds...>;
#define KORLIX_RECORD_KIND_AFTER_COMMA(Kind) , Kind

// Any one record, for a sink that keeps what it is handed (the tests' log,
// the fuzzer's) and reads it back by kind.
using AnyRecord = VariantAfterFirst<void KORLIX_RECORD_KINDS(KORLIX_RECORD_KIND_AFTER_COMMA)>;

#undef KORLIX_RECORD_KIND_AFTER_COMMA

}  // namespace korlix
