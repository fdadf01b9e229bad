// The game benchmark: how long the program takes from being spawned to its first screen, and how much memory it
// holds at its peak, against a bare SDL2 program that opens the same window and presents once (start_peer).
//
// Every run is a process of its own, as a player starts it: the release build's `brackenfold` with
// SDL_VIDEODRIVER=offscreen, BRACKENFOLD_D3D=gl and BRACKENFOLD_AUDIO=null, in a program folder laid out like the
// build's (the data hard-linked) whose settings turn "debug/@show_load_progress" off, so that the logo and loading
// screens, which wait by design, are not timed. The per-user root, registry and temporary folder are fresh for
// each cold run; the warm runs share one that an untimed run has filled. The system's file cache is left alone:
// emptying it needs privileges and would slow the whole machine.
//
// A start-up ends when the program logs "first screen: main menu after N ms" on "Brackenfold.Main" (the peer: when
// it writes "presented"); the benchmark watches the log with inotify, so the time is taken as the line lands.
// Each case runs 5 times and reports the median and the worst (milliseconds), the in-process time the program
// logged, and the resident high-water mark of its runs (getrusage of the child); tools/bench-table prints them
// beside their goals: a start-up under 1 s, a peak under 200 MB.
//
// The frame case (in the benchmark build, which links game_frame_run) plays the first session's script once in
// the real program on GL under the script driver's manual clock and takes each farm-day frame's real time
// (update, draw and present): the median, goal under 4 ms, and the worst. It fails unless the script completes.
// While the script reaches no farm day it says so, and shows the median and worst of every frame of the session
// instead; its run counts towards the peak memory, and has a goal of its own (under 180 MB). The same run times
// each farm day's loading overlay in real time beside the bytes the picture readers read and decoded meanwhile
// (goal: under 1 s).
//
// The idle case leaves the game on its main menu and measures its CPU and presents against SDL_Renderer drawing
// a like frame at the same pace (idle_peer), and the memory it holds there (goal: under 140 MB), on GL and on the
// null device. The outside cases run both on an X server of their own (Xvfb with openbox), windowed and full
// screen, as a player's desktop shows them, and compare the CPU each spends per presented frame (goal: at most 1.2
// times the peer's).
//
// Each case lives in a file of its own (game_bench_start.cpp, game_bench_idle.cpp with the outside cases, game_bench_frames.cpp) over
// the child-process plumbing of game_bench_child.h.
#include "game_bench_child.h"

int main(int argc, char** argv)
{
    game_bench::add_start_up_cases();
    game_bench::add_idle_cases();
    game_bench::add_frame_cases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
