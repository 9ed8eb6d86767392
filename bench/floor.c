/* floor: the least a process can do with disc images, for the bench to
 * measure korlix against: open each image, read the whole file into a
 * buffer of its own, exit.
 *
 *   floor IMAGE                      read one image (the floor of DIR, MAP)
 *   floor IMAGE IMAGE                read two, both held at once (floor2,
 *                                    the floor of COMP, which holds both)
 *   floor -w IMAGE OUT SIZE [OUT SIZE]...
 *                                    read the image, then write SIZE bytes
 *                                    of it to each file OUT (the floor of
 *                                    GET *.*: the same files, of the same
 *                                    sizes, that it writes)
 *   floor -a FOLDER                  list every file of the folder and of
 *                                    its subfolders, then read them one at
 *                                    a time in the order of their paths'
 *                                    bytes, each buffer freed before the
 *                                    next (the floor of a command over an
 *                                    archive, which reads in that order)
 *   floor -l FOLDER                  the same, in the order the folders
 *                                    list their files
 *   floor -p FOLDER OUT SIZE         read the folder as -a does, then write
 *                                    one file OUT of SIZE bytes (the floor
 *                                    of DRAW of an archive to a page of
 *                                    that length)
 *   floor -n OUT SIZE INPUT [INPUT]...
 *                                    read every input, each into a buffer
 *                                    held to the end, then write one file
 *                                    OUT of SIZE bytes, the first input's
 *                                    bytes over and over (the floor of COPY
 *                                    and PUT: the same inputs read, one file
 *                                    of the new image's length written)
 *
 * Every buffer starts on a page boundary. read(2) into a destination a few
 * bytes past a page start costs measurably more than into an aligned one,
 * and a floor that paid that would flatter whatever is measured against it.
 * Exit status 0 on success, 1 on any failure. */
#define _POSIX_C_SOURCE 200112L
#define _DEFAULT_SOURCE /* d_type */
#include <dirent.h>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { MAX_IMAGES = 2 };

/* One open, one size query, reads until the file's length is in. Returns
 * a page-aligned buffer the caller frees, or NULL. */
static unsigned char *load(const char *path, size_t *size) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return NULL;
  struct stat status;
  void *bytes = NULL;
  long page = sysconf(_SC_PAGESIZE);
  if (fstat(fd, &status) != 0 || status.st_size <= 0 || page <= 0 ||
      posix_memalign(&bytes, (size_t)page, (size_t)status.st_size) != 0) {
    close(fd);
    return NULL;
  }
  *size = (size_t)status.st_size;
  size_t done = 0;
  while (done < *size) {
    ssize_t got = read(fd, (unsigned char *)bytes + done, *size - done);
    if (got <= 0) break;
    done += (size_t)got;
  }
  close(fd);
  if (done == *size) return bytes;
  free(bytes);
  return NULL;
}

static int write_file(const char *path, const unsigned char *bytes, size_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    ssize_t put = write(fd, bytes + done, size - done);
    if (put <= 0) break;
    done += (size_t)put;
  }
  return close(fd) == 0 && done == size;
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

/* The paths of the regular files under a folder, gathered before any is
 * read. */
struct path_list {
  char **paths;
  size_t count;
  size_t room;
};

static int list_add(struct path_list *list, const char *path) {
  if (list->count == list->room) {
    size_t room = list->room > 0 ? 2 * list->room : 256;
    char **grown = realloc(list->paths, room * sizeof *grown);
    if (grown == NULL) return 0;
    list->paths = grown;
    list->room = room;
  }
  list->paths[list->count] = strdup(path);
  return list->paths[list->count++] != NULL;
}

static void list_free(struct path_list *list) {
  for (size_t i = 0; i < list->count; ++i) free(list->paths[i]);
  free(list->paths);
}

/* Every regular file under folder, depth first, in the order the folder
 * lists them; 1 when the whole tree could be listed. */
static int list_folder(const char *folder, struct path_list *list) {
  DIR *listing = opendir(folder);
  if (listing == NULL) return 0;
  int ok = 1;
  char path[4096];
  for (struct dirent *found = readdir(listing); found != NULL && ok; found = readdir(listing)) {
    if (strcmp(found->d_name, ".") == 0 || strcmp(found->d_name, "..") == 0) continue;
    if (snprintf(path, sizeof path, "%s/%s", folder, found->d_name) >= (int)sizeof path) ok = 0;
    if (ok && found->d_type == DT_DIR) ok = list_folder(path, list);
    if (ok && found->d_type == DT_REG) ok = list_add(list, path);
  }
  closedir(listing);
  return ok;
}

static int by_bytes(const void *a, const void *b) {
  return strcmp(*(char *const *)a, *(char *const *)b);
}

/* Reads every regular file under folder, one at a time, each buffer freed
 * before the next; 1 when every one was read in full. With in_path_order,
 * in the order of their paths' bytes, as korlix reads an archive: every
 * path starts with the same folder and "/", so that is the order of the
 * paths relative to it, '/' between their parts. Otherwise depth first, in
 * the order the folders list them. */
static int read_folder(const char *folder, int in_path_order) {
  struct path_list list = {NULL, 0, 0};
  int ok = list_folder(folder, &list);
  if (ok && in_path_order) qsort(list.paths, list.count, sizeof *list.paths, by_bytes);
  for (size_t i = 0; i < list.count && ok; ++i) {
    size_t size = 0;
    unsigned char *bytes = load(list.paths[i], &size);
    ok = bytes != NULL;
    free(bytes);
  }
  list_free(&list);
  return ok;
}

/* Writes SIZE bytes to OUT: the image's bytes, from its start again each
 * time they run out. */
static int write_new_image(const char *path, const unsigned char *image, size_t image_size, size_t size) {
  unsigned char *bytes = NULL;
  long page = sysconf(_SC_PAGESIZE);
  if (image_size == 0 || page <= 0 || posix_memalign((void **)&bytes, (size_t)page, size > 0 ? size : 1) != 0) return 0;
  for (size_t done = 0; done < size; done += image_size) {
    memcpy(bytes + done, image, size - done < image_size ? size - done : image_size);
  }
  int ok = write_file(path, bytes, size);
  free(bytes);
  return ok;
}

/* floor -p: the archive read as floor -a reads it, then the one page. */
static int draw_page(const char *folder, const char *path, size_t size) {
  if (!read_folder(folder, 1)) return 0;
  unsigned char *bytes = NULL;
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0 || posix_memalign((void **)&bytes, (size_t)page, size > 0 ? size : 1) != 0) return 0;
  memset(bytes, '<', size);
  int ok = write_file(path, bytes, size);
  free(bytes);
  return ok;
}

/* floor -n: every input read and held, then the one new file. */
static int make_new_image(int count, char **words) {
  if (count < 3) return 0;
  size_t size = strtoul(words[1], NULL, 10);
  int inputs = count - 2;
  unsigned char **held = calloc((size_t)inputs, sizeof *held);
  size_t first_size = 0;
  int ok = held != NULL;
  for (int i = 0; i < inputs && ok; ++i) {
    size_t input_size = 0;
    held[i] = load(words[2 + i], &input_size);
    ok = held[i] != NULL;
    if (i == 0) first_size = input_size;
  }
  if (ok) ok = write_new_image(words[0], held[0], first_size, size);
  for (int i = 0; held != NULL && i < inputs; ++i) free(held[i]);
  free(held);
  return ok;
}

int main(int argc, char **argv) {
#if defined(__GLIBC__)
  /* The memory policy korlix sets at its start (platform_keep_freed_memory),
   * so that neither pays the other's allocator: blocks up to 32 MiB from the
   * heap, and up to 64 MiB of what is freed kept for the next. Without it a
   * buffer freed and asked again at the same size is mapped afresh and
   * every page of it faults again. */
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
  if (argc == 3 && strcmp(argv[1], "-a") == 0) return read_folder(argv[2], 1) ? 0 : 1;
  if (argc == 3 && strcmp(argv[1], "-l") == 0) return read_folder(argv[2], 0) ? 0 : 1;
  if (argc == 5 && strcmp(argv[1], "-p") == 0) return draw_page(argv[2], argv[3], strtoul(argv[4], NULL, 10)) ? 0 : 1;
  if (argc > 1 && strcmp(argv[1], "-n") == 0) return make_new_image(argc - 2, argv + 2) ? 0 : 1;
  int writing = argc > 1 && strcmp(argv[1], "-w") == 0;
  int first = writing ? 2 : 1;
  int images = writing ? 1 : argc - first;
  if (images < 1 || images > MAX_IMAGES || first + images > argc) return 1;
  if (writing && (argc - first - 1) % 2 != 0) return 1;

  unsigned char *held[MAX_IMAGES] = {NULL, NULL};
  size_t sizes[MAX_IMAGES] = {0, 0};
  int ok = 1;
  for (int i = 0; i < images && ok; ++i) {
    held[i] = load(argv[first + i], &sizes[i]);
    ok = held[i] != NULL;
  }
  if (ok && writing) ok = write_pieces(held[0], sizes[0], argc - first - 1, argv + first + 1);
  for (int i = 0; i < images; ++i) free(held[i]);
  return ok ? 0 : 1;
}
