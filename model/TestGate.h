// Test gates: named places in long jobs where an end-to-end test can hold
// the job, so that the test acts midway (presses Cancel, removes a folder)
// instead of racing a job whose length depends on the machine.
//
// In builds with tests (KEL_TEST_GATES), passing the gate NAME while the
// environment variable KEL_TEST_GATE_<NAME> (NAME in capitals) names a
// folder writes the empty file FOLDER/reached-N, N counting this process's
// passes of that gate from 1, and waits until FOLDER/open-N exists, at most
// twenty minutes (longer than a path may run, so that only the path decides,
// however loaded the machine); then the job goes on. Without the variable, and always in
// builds without tests, passing a gate does nothing. The program reads the
// variable only here; a gate is passed on a worker thread, never the main
// thread.
//
// The gates: "scan" (a scan, its first rows written), "export" (an export,
// a copy or a print, its first rows read), "duplicates" (the duplicates
// screen's search, its sizes compared and its first file not yet read),
// "insights" (the Insights screen's statistics, before they read the view),
// "bin" (the duplicates screen's move to the Bin, its first copy moved),
// "verify" (a check of the Verify Files window, before its first file).
#pragma once

namespace kel {

void passTestGate(const char* name);

}  // namespace kel
