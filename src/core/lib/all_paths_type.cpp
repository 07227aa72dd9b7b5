// The AllPaths class object: a garbage-collector-aware heap type that cannot
// be instantiated or subclassed from Python. An instance holds one
// algorithms::paths::AllPaths walk (its own predecessor rows and path stack,
// nothing of the graph it came from) and the exclusive borrow flag of
// next_path, its only method. next_path keeps the interpreter lock; the flag
// guards the walk against a second call that starts while the first one is
// still running (from Python code the first one lets run: a garbage
// collection while the result list is made, and another thread from there).
#include <new>

#include "algorithms/paths/paths.h"
#include "lib/objects.h"
#include "py/signature.h"

namespace tamsel::lib {
namespace {

struct AllPathsObject {
  PyObject_HEAD algorithms::paths::AllPaths walk;
  std::atomic<std::uintptr_t> borrow;  // 0 = free, all ones = in use
};

constexpr std::uintptr_t BORROWED = ~std::uintptr_t{0};

int traverse(PyObject*, visitproc, void*) { return 0; }  // holds no Python object
int clear(PyObject*) { return 0; }

void dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  reinterpret_cast<AllPathsObject*>(self)->walk.~AllPaths();
  auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_fn(self);
  Py_DECREF(type);
}

using NextPathSig = py::Signature<"AllPaths", "next_path($self)">;

// Holds the borrow flag for the duration of one call, on every way out.
class Borrow {
 public:
  explicit Borrow(std::atomic<std::uintptr_t>& flag) : flag_(flag) {
    std::uintptr_t expected = 0;
    if (!flag_.compare_exchange_strong(expected, BORROWED, std::memory_order_acquire))
      py::raise(PyExc_RuntimeError, "Already borrowed");
  }
  ~Borrow() { flag_.store(0, std::memory_order_release); }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;

 private:
  std::atomic<std::uintptr_t>& flag_;
};

PyObject* next_path(PyObject* self, PyObject*) noexcept {
  return py::frame([&] {
    auto* obj = reinterpret_cast<AllPathsObject*>(self);
    Borrow borrow(obj->borrow);
    auto& walk = obj->walk;
    if (!algorithms::paths::next_path(walk)) return py::none().release();
    // The stack holds the target at the bottom: the path is its reverse.
    // Positions fit a C long; small ones come from the interpreter's cache.
    const std::size_t k = walk.path.size();
    py::Ref out = py::new_list(static_cast<Py_ssize_t>(k));
    for (std::size_t i = 0; i < k; ++i)
      PyList_SetItem(out.get(), static_cast<Py_ssize_t>(i), py::check(PyLong_FromLong(walk.path[k - 1 - i])));
    return out.release();
  });
}

PyObject* make_type() {
  static PyMethodDef methods[] = {
      NextPathSig::row<next_path>(),
      {nullptr, nullptr, 0, nullptr},
  };
  static PyType_Slot slots[] = {
      {Py_tp_doc, const_cast<char*>("Lazy iterator over `all_shortest_paths` results (node positions).")},
      {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
      {Py_tp_traverse, reinterpret_cast<void*>(traverse)},
      {Py_tp_clear, reinterpret_cast<void*>(clear)},
      {Py_tp_methods, methods},
      {0, nullptr},
  };
  static PyType_Spec spec = {
      "tamsel._core.AllPaths",
      static_cast<int>(sizeof(AllPathsObject)),
      0,
      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_DISALLOW_INSTANTIATION,
      slots,
  };
  return PyType_FromSpec(&spec);
}

}  // namespace

PyObject* all_paths_type() {
  static PyObject* type = nullptr;  // once per process, under the interpreter lock
  if (!type) type = make_type();
  return type;
}

py::Ref wrap_all_paths(algorithms::paths::AllPaths&& walk) {
  auto* type = reinterpret_cast<PyTypeObject*>(py::check(all_paths_type()));
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  py::Ref obj = py::own(alloc(type, 0));
  auto* o = reinterpret_cast<AllPathsObject*>(obj.get());
  new (&o->walk) algorithms::paths::AllPaths(std::move(walk));
  new (&o->borrow) std::atomic<std::uintptr_t>(0);
  return obj;
}

}  // namespace tamsel::lib
