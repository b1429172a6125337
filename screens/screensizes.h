#pragma once
// The sizes each screen gives itself and its controls at set-up, in pixels,
// and the place of the lesson screen's browser in its stored layout. Each
// screen class takes its own as members (Tzym::kHeight). No Qt here: the
// demo course draws its movies to these sizes.

namespace tavrin {

struct TptdhSizes {
    static constexpr int kHeight = 768;
    static constexpr int kWidth = 1024;
    // The video panel.
    static constexpr int kPanelHeight = 600;
    static constexpr int kPanelWidth = 800;
};

struct TzymSizes {
    static constexpr int kHeight = 768;
    static constexpr int kWidth = 1024;
    static constexpr int kMovieHeight = 768;
    static constexpr int kMovieWidth = 1024;
};

struct TshowFlashSizes {
    static constexpr int kHeight = 768;
    static constexpr int kWidth = 1024;
    static constexpr int kMovieHeight = 768;
    static constexpr int kMovieWidth = 1024;
    // The browser: its stored top-left corner, and the size the lesson
    // set-up gives it.
    static constexpr int kPageLeft = 169;
    static constexpr int kPageTop = 149;
    static constexpr int kPageHeight = 608;
    static constexpr int kPageWidth = 847;
};

}  // namespace tavrin
