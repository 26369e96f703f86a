#pragma once
// Linked programs shared by every shader object of one GL context that asks
// for the same vertex and fragment texts.
//
// A software renderer spends tens of milliseconds and megabytes of compiler
// memory on every link, and again on the first draw of each program. Hosts
// recreate instances when a clip restarts and switch passes on and off with
// their parameters; without sharing, each of those links again, and the
// driver's memory moves with whichever passes the newest instance happens to
// have switched on.
//
// Rules:
//   - A program is linked once per context and text pair, and handed out by
//     reference count.
//   - While an instance of the context is alive (Join .. Leave), a program
//     nobody uses stays linked ("idle"), so the next instance or the next
//     switch of a pass finds it ready. At most kIdleProgramLimit idle programs
//     are kept per context; past that the one idle longest is deleted.
//   - When the last instance of a context leaves, its idle programs are
//     deleted. With no instance joined, a program is deleted with its last
//     reference.
//   - A program is deleted only with its own context current; one whose
//     context is not current is forgotten instead (its context owns it).
//   - Users set every uniform they read before each draw: uniform values are
//     program state, and another instance may have drawn with the program in
//     between.
#include <GL/glew.h>

#include <cstddef>
#include <string>

namespace ffglex
{
constexpr size_t kIdleProgramLimit = 96;

namespace ProgramLibrary
{
// One more reference to the linked program of these texts in the current
// context; 0 when there is none yet. Either way `context` is set to the
// current context.
GLuint Share(const std::string& vertexText, const std::string& fragmentText, void*& context);

// Lists a program just linked from these texts in the current context, with
// one reference.
void Add(const std::string& vertexText, const std::string& fragmentText, GLuint program);

// Drops one reference to `program` of `context` (see the rules). A program
// not in the library is deleted when its context is current.
void Drop(void* context, GLuint program);

// An instance's GL lifetime in the current context begins or ends. Leave
// returns the context's joined count to what it was before the matching Join.
void* Join();
void Leave(void* context);

struct Stats
{
    size_t programs = 0; // linked programs listed, in use or idle
    size_t idle = 0;     // of those, used by nobody
    size_t textBytes = 0;
};
Stats GetStats();
} // namespace ProgramLibrary
} // namespace ffglex
