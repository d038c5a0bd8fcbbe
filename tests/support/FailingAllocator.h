#pragma once

// An operator new for test programs that can be told to fail, as it would short of memory:
// only allocations made with new on the thread that armed it count, so that Qt's and the
// driver's threads are left alone. Link FailingAllocator.cpp into the test program to use it.

namespace FailingAllocator {

// From now on, the n-th allocation on this thread (1: the next) throws std::bad_alloc; the
// others succeed.
void FailNth(int n);
// Stops failing; returns how many allocations this thread made since FailNth.
int Disarm();
// Whether the armed allocation was reached (and failed) since FailNth.
bool Failed();

}  // namespace FailingAllocator
