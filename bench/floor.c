/* floor: the least a process can do with a disc image, for the bench to
 * measure korlix against: open the image, read the whole file, exit.
 *
 *   floor IMAGE [IMAGE]              read the image (or two, as COMP does)
 *   floor -w IMAGE OUT SIZE [OUT SIZE]...
 *                                    read the image, then write SIZE bytes
 *                                    of it to each file OUT
 *
 * The second form makes the same files, of the same sizes, that a GET of
 * every file makes, so it shows what writing those bytes costs.
 * Exit status 0 on success, 1 on any failure. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* One open, one size query, one read. The caller frees the result. */
static unsigned char *load(const char *path, size_t *size) {
  int fd = open(path, O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || status.st_size <= 0) return NULL;
  *size = (size_t)status.st_size;
  unsigned char *bytes = malloc(*size);
  if (bytes != NULL && read(fd, bytes, *size) != (ssize_t)*size) {
    free(bytes);
    bytes = NULL;
  }
  close(fd);
  return bytes;
}

static int write_file(const char *path, const unsigned char *bytes, size_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  int ok = write(fd, bytes, size) == (ssize_t)size;
  return close(fd) == 0 && ok;
}

/* Writes consecutive pieces of the image, going back to its start when a
 * piece would run past the end. */
static int write_pieces(const unsigned char *image, size_t size, int count, char **pairs) {
  size_t offset = 0;
  for (int i = 0; i + 1 < count; i += 2) {
    size_t piece = strtoul(pairs[i + 1], NULL, 10);
    if (piece > size) piece = size;
    if (offset + piece > size) offset = 0;
    if (!write_file(pairs[i], image + offset, piece)) return 0;
    offset += piece;
  }
  return 1;
}

int main(int argc, char **argv) {
  int writing = argc > 1 && strcmp(argv[1], "-w") == 0;
  int first = writing ? 2 : 1;
  int last = writing ? first : argc - 1;
  if (first >= argc || (writing && (argc - first - 1) % 2 != 0) || (!writing && argc > 3)) return 1;
  for (int arg = first; arg <= last; ++arg) {
    size_t size = 0;
    unsigned char *image = load(argv[arg], &size);
    if (image == NULL) return 1;
    int ok = !writing || write_pieces(image, size, argc - first - 1, argv + first + 1);
    free(image);
    if (!ok) return 1;
  }
  return 0;
}
