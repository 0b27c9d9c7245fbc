/* The POSIX regex functions that Graphviz's gvc library names, for a
 * MinGW-w64 build that has none. Graphviz uses them only to read the size
 * of an SVG file given as a node's image, which Quoralt's pictures never
 * use: compiling a pattern fails, so such an image would get no size. */
#ifndef QUORALT_GRAPHVIZ_REGEX_H
#define QUORALT_GRAPHVIZ_REGEX_H
#include <stddef.h>

typedef struct { size_t re_nsub; } regex_t;
typedef ptrdiff_t regoff_t;
typedef struct { regoff_t rm_so, rm_eo; } regmatch_t;

#define REG_EXTENDED 1
#define REG_ICASE 2
#define REG_NOSUB 4
#define REG_NEWLINE 8
#define REG_NOMATCH 1
#define REG_BADPAT 2

static inline int regcomp(regex_t *re, const char *pattern, int flags) {
  (void)pattern; (void)flags; re->re_nsub = 0; return REG_BADPAT;
}
static inline int regexec(const regex_t *re, const char *text, size_t n, regmatch_t *m, int flags) {
  (void)re; (void)text; (void)n; (void)m; (void)flags; return REG_NOMATCH;
}
static inline void regfree(regex_t *re) { (void)re; }
#endif
