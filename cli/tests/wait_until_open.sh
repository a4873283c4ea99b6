# Sourced by the command tests that interrupt a running command.
#
# wait_until_open PID PREFIX: waits (up to 60 s) until process PID has a
# file open whose path starts with PREFIX, so a signal sent next reaches a
# command that is at work, past its start-up and with its handlers
# installed. Returns 1 if the process ended or never opened such a file.
wait_until_open() {
    local pid=$1 prefix fd
    prefix=$(realpath "$(dirname "$2")")/$(basename "$2")
    for _ in $(seq 1 6000); do
        [[ -d /proc/$pid ]] || return 1
        for fd in /proc/"$pid"/fd/*; do
            [[ $(readlink "$fd" 2>/dev/null) == "$prefix"* ]] && return 0
        done
        sleep 0.01
    done
    return 1
}
