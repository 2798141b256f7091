#pragma once
// A background queue: one thread of its own that runs the jobs queued on it one at a time, in
// the order they were queued. The thread is never ended (nor the queue freed), so that a job
// queued while the program ends does not find the queue gone.
class QThreadPool;

namespace serial_queue {

QThreadPool *make();

} // namespace serial_queue
