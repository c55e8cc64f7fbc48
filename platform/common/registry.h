#pragma once
// The live objects of one kind that a driver hands out by handle (its windows, its audio
// outputs), written once for every driver: the handle rules of platform/driver.h hold by
// construction.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace platcommon {

// Owns the objects and gives each a handle in its member `handle`. Handles count up from
// 1, or from just above the base given: 0 is never one, and none is given out again while
// the process runs, so a stale handle finds nothing. Main thread, or under the caller's
// own lock.
template <class T>
class HandleRegistry {
 public:
  using Handle = decltype(T::handle);

  // A base far from small numbers makes a stray small value find nothing too.
  constexpr explicit HandleRegistry(Handle base = 0) : last_(base) {}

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
  void Remove(Handle handle) { Take(handle); }
  // Takes the object of the handle out of the list and gives it to the caller, who can
  // then stop it outside the lock; null when there is none.
  std::unique_ptr<T> Take(Handle handle) {
    if (handle == 0) return nullptr;
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [handle](const std::unique_ptr<T>& p) { return p->handle == handle; });
    if (it == items_.end()) return nullptr;
    std::unique_ptr<T> taken = std::move(*it);
    items_.erase(it);
    return taken;
  }

  // The live objects, oldest first.
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<std::unique_ptr<T>> items_;
  Handle last_;
};

}  // namespace platcommon
