#pragma once
// The live objects of one kind that a driver hands out by handle (its windows, its audio
// outputs), written once for every driver: the handle rules of platform/driver.h hold by
// construction.
#include <algorithm>
#include <memory>
#include <vector>

namespace platcommon {

// Owns the objects and gives each a handle in its member `handle`. Handles count up from
// 1: 0 is never one, and none is given out again while the process runs, so a stale
// handle finds nothing. Main thread, or under the caller's own lock.
template <class T>
class HandleRegistry {
 public:
  using Handle = decltype(T::handle);

  // Takes the object in and gives it the next handle; returns it, still owned here.
  T& Add(std::unique_ptr<T> object) {
    object->handle = ++last_;
    items_.push_back(std::move(object));
    return *items_.back();
  }
  // The object of the handle; null for 0 and for one that has been removed.
  T* Find(Handle handle) const {
    if (handle == 0) return nullptr;
    for (const std::unique_ptr<T>& p : items_)
      if (p->handle == handle) return p.get();
    return nullptr;
  }
  // Destroys the object of the handle, when there is one.
  void Remove(Handle handle) {
    std::erase_if(items_, [handle](const std::unique_ptr<T>& p) { return p->handle == handle; });
  }

  // The live objects, oldest first.
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<std::unique_ptr<T>> items_;
  Handle last_ = 0;
};

}  // namespace platcommon
