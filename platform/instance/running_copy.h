#pragma once

#include <QString>

#include <functional>

// A program runs once per user; a later start of it asks the running copy to
// bring its window forward and ends. The two meet at a local socket that only
// this user can reach; the running copy makes it and removes it, and nothing
// else is written on either side.
namespace running_copy {

// In the running copy (which holds its single-copy lock, so no other copy
// listens at path): listens at path and calls comeForward, on the
// application's thread, for each later start. A socket left at path by a
// copy that was killed is replaced; anything else there is left alone. False
// when it cannot listen: the program runs all the same, only without this.
bool listen(const QString& path, std::function<void()> comeForward);
// Stops listening and removes the socket.
void stopListening();
bool isListening();

// In a later start: asks the copy listening at path to come forward and waits
// up to timeoutMs for it to say it has; false when no copy answered.
bool askToComeForward(const QString& path, int timeoutMs = 3000);

} // namespace running_copy
