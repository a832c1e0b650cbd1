#pragma once
// The whole program as it runs: the application object with the dialogs,
// analysis tools and signal windows the frame reaches through the services.
// The program's main and the journey tests start it the same way.
#include <memory>
#include <string>
#include <vector>

class CKorvexApp;

class KorvexProgram {
public:
    // The application object is made here; argc and argv must outlive it.
    KorvexProgram(int& argc, char** argv, std::vector<std::string> args);
    ~KorvexProgram();
    KorvexProgram(const KorvexProgram&) = delete;
    KorvexProgram& operator=(const KorvexProgram&) = delete;

    CKorvexApp& App() { return *app_; }
    // The start-up; false when the program ends at once.
    bool Start();
    // The frame's going and the services taken back; the exit code.
    int Finish();

private:
    struct Services;
    std::unique_ptr<CKorvexApp> app_;
    std::unique_ptr<Services> services_;
    bool finished_ = false;
};
