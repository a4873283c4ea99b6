# Sourced by the command and end-to-end tests that must catch a scan while
# it runs: a tree big enough to take a while, and the library's lock seen
# from outside.

# big_tree DIR FOLDERS FILES: DIR holding FOLDERS folders of FILES empty
# files each.
big_tree() {
    local dir=$1 d
    mkdir -p "$dir"
    for d in $(seq 1 "$2"); do
        mkdir "$dir/d$d"
        (cd "$dir/d$d" && seq -f "f%g.txt" 1 "$3" | xargs touch)
    done
}

# lock_held LIBRARY: whether a process holds the library's lock, read from
# the kernel's table of locks (a probe that took the lock, even briefly,
# could refuse the scan it waits for).
lock_held() {
    local inode
    inode=$(stat -c %i "$1.lock" 2>/dev/null) || return 1
    grep -q ":$inode " /proc/locks
}

# stop_when_locked PID LIBRARY: stops the process PID (SIGSTOP) as soon as
# it holds the library's lock; whether it was caught before it ended.
stop_when_locked() {
    while kill -0 "$1" 2>/dev/null; do
        if lock_held "$2"; then
            kill -STOP "$1"
            return 0
        fi
        sleep 0.01
    done
    return 1
}
