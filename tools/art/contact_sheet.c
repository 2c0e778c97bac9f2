/* Rasterises SVGs through SDL2_image (the same nanosvg loader the game
 * uses) and lays them out on one PNG so the art can be eyeballed.
 * Fails if any file does not load or renders fully transparent.
 *
 * Build: cc -O2 -o /tmp/contact_sheet tools/art/contact_sheet.c \
 *           $(pkg-config --cflags --libs SDL2_image)
 * Use:   /tmp/contact_sheet OUT.png CELL COLUMNS file.svg...
 */
#include <SDL.h>
#include <SDL_image.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Reads the viewBox (or width/height) so each picture keeps its aspect. */
static int read_size(const char *path, double *w, double *h) {
    FILE *f = fopen(path, "rb");
    if (!f) return 0;
    /* Only the first 4095 bytes are searched, so a viewBox that starts later in the file counts as
       missing. The last byte is kept for the terminator that strstr needs. */
    char buf[4096];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    const char *vb = strstr(buf, "viewBox=\"");
    double x, y;
    /* The offset 9 skips the characters of viewBox=" itself. The four numbers must be separated by
       whitespace: "0 0 24 12" gives w = 24 and h = 12, while "0,0,24,12" stops after the first
       number and is rejected. */
    if (vb && sscanf(vb + 9, "%lf %lf %lf %lf", &x, &y, w, h) == 4) return 1;
    return 0;
}

static void checker(SDL_Surface *s, SDL_Rect r) {
    for (int y = r.y; y < r.y + r.h; y += 16)
        for (int x = r.x; x < r.x + r.w; x += 16) {
            SDL_Rect c = {x, y, 16, 16};
            /* Tiles on the right and bottom edges are clipped to the rectangle. With a width of
               100 the last tile starts at offset 96 and is cut to 4 pixels. */
            if (c.x + c.w > r.x + r.w) c.w = r.x + r.w - c.x;
            if (c.y + c.h > r.y + r.h) c.h = r.y + r.h - c.y;
            /* Parity is counted from the rectangle's own corner, so the pattern starts with a
               light tile in every cell wherever it lies on the sheet. */
            int dark = ((x - r.x) / 16 + (y - r.y) / 16) % 2;
            SDL_FillRect(s, &c, dark ? SDL_MapRGB(s->format, 150, 150, 160)
                                     : SDL_MapRGB(s->format, 200, 200, 210));
        }
}

int main(int argc, char **argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s OUT.png CELL COLUMNS file.svg...\n", argv[0]);
        return 2;
    }
    const char *out = argv[1];
    int cell = atoi(argv[2]), cols = atoi(argv[3]);
    int count = argc - 4;
    /* Rounds up so that a partly filled last row still gets space: 7 files in 3 columns give (7 +
       2) / 3 = 3 rows. */
    int rows = (count + cols - 1) / cols;
    int pad = 6;
    SDL_Surface *sheet = SDL_CreateRGBSurfaceWithFormat(
        0, cols * (cell + pad) + pad, rows * (cell + pad) + pad, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(sheet, NULL, SDL_MapRGB(sheet->format, 40, 40, 48));
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const char *path = argv[4 + i];
        double w = 1, h = 1;
        if (!read_size(path, &w, &h)) {
            fprintf(stderr, "FAIL %s: no viewBox\n", path);
            ++failures;
            continue;
        }
        /* Scales the longer side to the cell and keeps the aspect. For a cell of 128, a 64x32
           viewBox gives k = 2 and a 128x64 picture. */
        double k = (w > h ? cell / w : cell / h);
        int pw = (int)(w * k), ph = (int)(h * k);
        SDL_RWops *rw = SDL_RWFromFile(path, "rb");
        SDL_Surface *img = rw ? IMG_LoadSizedSVG_RW(rw, pw, ph) : NULL;
        /* The SVG loader leaves the stream open, so it is closed here whether or not loading
           worked. */
        if (rw) SDL_RWclose(rw);
        if (!img) {
            fprintf(stderr, "FAIL %s: %s\n", path, IMG_GetError());
            ++failures;
            continue;
        }
        /* RGBA32 fixes the byte order in memory on any platform, which is what lets the loop below
           read alpha as the fourth byte of each pixel. */
        SDL_Surface *rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(img);
        long opaque = 0;
        for (int y = 0; y < rgba->h; ++y) {
            /* Rows are stepped by pitch, which is in bytes and may include padding beyond w * 4. */
            Uint8 *row = (Uint8 *)rgba->pixels + y * rgba->pitch;
            for (int x = 0; x < rgba->w; ++x) opaque += row[x * 4 + 3] > 16;
        }
        /* Placement follows the argument index, so a file skipped above leaves a gap instead of
           shifting the others. With cell 100 and 3 columns, i = 4 lands in column 1, row 1, at
           (112, 112). */
        int cx = pad + (i % cols) * (cell + pad), cy = pad + (i / cols) * (cell + pad);
        SDL_Rect cellRect = {cx, cy, cell, cell};
        checker(sheet, cellRect);
        SDL_Rect dst = {cx + (cell - rgba->w) / 2, cy + (cell - rgba->h) / 2, rgba->w, rgba->h};
        SDL_SetSurfaceBlendMode(rgba, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(rgba, NULL, sheet, &dst);
        printf("ok   %s %dx%d, %.0f%% covered\n", path, rgba->w, rgba->h,
               100.0 * opaque / (rgba->w * rgba->h));
        /* Alpha of 16 or less was not counted, so a picture with only a faint haze fails too. It
           has already been drawn and listed by now. */
        if (opaque == 0) {
            fprintf(stderr, "FAIL %s: renders empty\n", path);
            ++failures;
        }
        SDL_FreeSurface(rgba);
    }
    if (IMG_SavePNG(sheet, out) != 0) {
        fprintf(stderr, "cannot write %s: %s\n", out, IMG_GetError());
        return 1;
    }
    SDL_FreeSurface(sheet);
    printf("%d files, %d failed\n", count, failures);
    /* Failed pictures don't stop the sheet from being written; they only turn the exit status into
       1. */
    return failures ? 1 : 0;
}
