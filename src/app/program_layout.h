#pragma once

// How the running program was put on the machine. A portable copy (the build
// folder, the tests, the demo, a copy in the user's own folder with a
// `portable` file beside it) keeps its files beside the program; an installed
// program keeps them in the user's own folders.
enum class ProgramLayout { Portable, Installed };
