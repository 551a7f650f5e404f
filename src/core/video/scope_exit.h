#pragma once
// A function run when a scope ends, however it ends: the picture path puts
// its state back with it, since a drawing job's throw is passed on by the
// row pool and would otherwise skip the restoring code after it.
#include <utility>

template <class F>
class scope_exit {
public:
    explicit scope_exit(F f) : run(std::move(f)) {}
    scope_exit(const scope_exit&) = delete;
    scope_exit& operator=(const scope_exit&) = delete;
    ~scope_exit() { run(); }

private:
    F run;
};
