#pragma once

#include <QFuture>

namespace stirwell::test {

// The answer of a future that finishes on another thread; blocks until then.
template <typename T>
T await(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

} // namespace stirwell::test
