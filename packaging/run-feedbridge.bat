@echo off
rem Runs one action of feedbridge.exe for a scheduler such as Task Scheduler
rem and keeps what it wrote:
rem
rem   run-feedbridge.bat <action> [<exchange file>] [<working date>]
rem
rem   run-feedbridge.bat getdata "D:\exchange files\getdata.xml" yesterday
rem   run-feedbridge.bat senddatafeed D:\exchange\feeds.xml 2021-01-05
rem
rem feedbridge.exe is taken from the folder of this file, whatever folder the
rem caller starts in. The exchange file must be given with its full path
rem (drive or \\server): a relative path would be taken from the working
rem folder, which is C:\Windows\System32 under Task Scheduler.
rem
rem The working date: YYYY-MM-DD or YYYY/MM/DD, as feedbridge.exe takes it, or
rem   today       the date of this PC's calendar when the run starts
rem   yesterday   the day before it (a daily export of the day that ended)
rem both passed on as YYYY-MM-DD; left out, feedbridge.exe takes today.
rem
rem The log: both output streams of the run go, in UTF-8, into the log of the
rem day, logs\feedbridge-YYYY-MM-DD.log beside this file (set
rem FEEDBRIDGE_LOG_DIR for another folder), as one block: a head line with the
rem time and the arguments, what the run wrote, and a line with the exit code.
rem Each run writes into a folder of its own first (made with mkdir, which
rem only one run can do for one name), and appends its block in one piece
rem while it holds the log's lock folder (<log>.lock), so runs started at the
rem same time keep their reports apart. When the log folder cannot be
rem created or written (a folder in Program Files for an ordinary account, a
rem drive that is not there), the action runs all the same and its block goes
rem to the log of the day in %TEMP%\feedbridge-logs; this file says so on
rem standard error and in that log.
rem
rem Exit codes (feedbridge.exe itself ends with 0 even when its action failed,
rem so these come from what the run wrote):
rem   0  done: the last line of standard output is the result line 1, and the
rem      run wrote no error line ([E]) and nothing to standard error
rem   1  failed: the last line is not the result line 1 (or feedbridge.exe
rem      could not be started, or ended with exit code 1); the log says why
rem   2  wrong arguments, or the PC's date could not be read for today or
rem      yesterday: the reason is on standard error and in the log; the action
rem      did not run
rem   3  done, with error lines: the result line 1 came last, but the run also
rem      wrote error lines (a record the server refused for its own values, a
rem      deadlock that was retried): the action's work is in, someone should
rem      read the log
rem
rem For tests only: FEEDBRIDGE_TEST_TODAY=YYYY-MM-DD stands in for the PC's
rem calendar date (today, yesterday and the log's name). Leave it unset.

setlocal EnableExtensions DisableDelayedExpansion

rem The log is UTF-8, as feedbridge.exe writes it: this file's own lines
rem (paths in any script among them) go out in the same encoding. The
rem console's code page is put back at the end.
set "OLDCP="
for /f "tokens=2 delims=:." %%c in ('chcp') do set "OLDCP=%%c"
chcp 65001 >nul 2>&1

set "BRIDGE=%~dp0feedbridge.exe"
set "STARTED=%TIME%"
call :today
set "GIVEN=%*"

rem This run's own folder, in the log folder or else in %TEMP%.
set "LOGDIR=%FEEDBRIDGE_LOG_DIR%"
if not defined LOGDIR set "LOGDIR=%~dp0logs"
set "MOVED="
call :runfolder
if defined RUNDIR goto :logready
set "MOVED=%LOGDIR%"
set "LOGDIR=%TEMP%\feedbridge-logs"
call :runfolder
if defined RUNDIR goto :logready
goto :nolog
:logready
set "LOG=%LOGDIR%\feedbridge-%TODAY%.log"
set "OUT=%RUNDIR%\stdout.txt"
set "ERR=%RUNDIR%\stderr.txt"
set "BLOCK=%RUNDIR%\block.txt"
if defined MOVED call :say_moved

set "ACTION=%~1"
set "EXCHANGE=%~2"
set "WORKDATE=%~3"
rem Wrong arguments end with exit code 2; the reason goes to standard error
rem and to the log, where whoever looks into a failed task finds it.
if not defined ACTION goto :usage
if "%ACTION%"=="-h" goto :usage
if "%ACTION%"=="--help" goto :usage
if "%ACTION%"=="/?" goto :usage
if /i "%WORKDATE%"=="today" goto :date
if /i "%WORKDATE%"=="yesterday" goto :date
goto :path
:date
call :checkday
if not defined DAYOK goto :baddate
if /i "%WORKDATE%"=="today" (set "WORKDATE=%TODAY%") else call :yesterday
:path
rem A full path starts with a drive and a separator, or with \\; a path like
rem C:exchange\x.xml is relative to a working folder of that drive.
if not defined EXCHANGE goto :run
if "%EXCHANGE:~1,2%"==":\" goto :run
if "%EXCHANGE:~1,2%"==":/" goto :run
if "%EXCHANGE:~0,2%"=="\\" goto :run
set "WRONG=run-feedbridge.bat: give the exchange file with its full path, not "%EXCHANGE%""
goto :wrong
:baddate
set "WRONG=run-feedbridge.bat: the PC's date could not be read as YYYY-MM-DD (it gave "%TODAY%"): give the working date itself"
goto :wrong
:usage
set "WRONG=usage: run-feedbridge.bat <action> [<exchange file>] [<working date>|today|yesterday]"
:wrong
rem Delayed expansion writes < > & and quotes of the texts as they are.
setlocal EnableDelayedExpansion
>&2 echo !WRONG!
>"!BLOCK!" echo ==== !TODAY! !STARTED! run-feedbridge.bat !GIVEN!
if defined MOVED >>"!BLOCK!" echo !MOVEDNOTE!
>>"!BLOCK!" echo !WRONG!
>>"!BLOCK!" echo ==== exit code 2: wrong arguments
endlocal
set "CODE=2"
call :append
goto :finish

:run
set "ARGS=-a "%ACTION%""
if defined EXCHANGE set ARGS=%ARGS% -p "%EXCHANGE%"
if defined WORKDATE set ARGS=%ARGS% -d "%WORKDATE%"

rem Each stream goes to a file of its own first: the result line must be
rem this run's last line of standard output.
"%BRIDGE%" %ARGS% >"%OUT%" 2>"%ERR%"
set "STATUS=%ERRORLEVEL%"

rem Success is the last line of standard output being exactly 1: a line 1
rem anywhere else, or on standard error, is not the result line. (cmd's
rem line reader passes over empty lines; the bridge writes none.)
set "LAST="
for /f "usebackq eol=| delims=" %%l in ("%OUT%") do set "LAST=%%l"
rem Error lines: the tag [E] on standard output, anything on standard error.
rem (find.exe of Windows by its full path: another find may come first in
rem PATH.)
set "ERRLINES="
"%SystemRoot%\System32\find.exe" "[E]" "%OUT%" >nul 2>&1
if not errorlevel 1 set "ERRLINES=1"
for %%s in ("%ERR%") do if %%~zs gtr 0 set "ERRLINES=1"

rem Compared with delayed expansion: a line holding quotes, & or | stays text.
set "CODE=1"
setlocal EnableDelayedExpansion
if "!LAST!"=="1" set "CODE=0"
endlocal & set "CODE=%CODE%"
if not "%STATUS%"=="0" set "CODE=1"
if "%CODE%"=="0" if defined ERRLINES set "CODE=3"

>"%BLOCK%" echo ==== %TODAY% %STARTED% feedbridge.exe %ARGS%
if defined MOVED call :note_moved
type "%OUT%" >>"%BLOCK%"
type "%ERR%" >>"%BLOCK%"
if "%CODE%"=="0" >>"%BLOCK%" echo ==== exit code 0: result line 1
if "%CODE%"=="3" >>"%BLOCK%" echo ==== exit code 3: result line 1, with error lines above: read them
if "%CODE%"=="1" >>"%BLOCK%" echo ==== exit code 1: no result line 1, exit status of feedbridge.exe %STATUS%
call :append

:finish
if defined OLDCP chcp %OLDCP% >nul 2>&1
exit /b %CODE%

rem No folder could be made, not even in %TEMP%: the action runs all the
rem same, its output goes to this file's own output streams, and the exit
rem code is 1, since nothing could be kept to judge the run by.
:nolog
>&2 echo run-feedbridge.bat: no folder for the log can be written, neither %LOGDIR% nor %MOVED%: the output of feedbridge.exe follows, not kept
if "%~1"=="" goto :nolog_end
set "ARGS=-a "%~1""
if not "%~2"=="" set ARGS=%ARGS% -p "%~2"
if not "%~3"=="" set ARGS=%ARGS% -d "%~3"
"%BRIDGE%" %ARGS%
:nolog_end
set "CODE=1"
goto :finish

rem Makes RUNDIR, a new folder in LOGDIR that is this run's alone: mkdir
rem fails for a name that another run made first, and then the next name is
rem tried. RUNDIR stays empty when the folder cannot be made or written.
:runfolder
set "RUNDIR="
if not exist "%LOGDIR%\" mkdir "%LOGDIR%" >nul 2>&1
if not exist "%LOGDIR%\" goto :eof
set /a TRIES=0
:runfolder_next
if %TRIES% geq 50 goto :eof
set /a TRIES+=1
set "CANDIDATE=%LOGDIR%\run-%RANDOM%-%RANDOM%"
rem (call ) sets the exit code to 0: mkdir sets it only when it fails.
(call )
mkdir "%CANDIDATE%" >nul 2>&1
if errorlevel 1 goto :runfolder_next
(call )
type nul >"%CANDIDATE%\stdout.txt" 2>nul
if errorlevel 1 goto :runfolder_gone
if not exist "%CANDIDATE%\stdout.txt" goto :runfolder_gone
set "RUNDIR=%CANDIDATE%"
goto :eof
:runfolder_gone
rmdir /s /q "%CANDIDATE%" >nul 2>&1
goto :eof

rem The log folder could not be written: says where the log is instead, on
rem standard error now and in the block.
:say_moved
set "MOVEDNOTE=run-feedbridge.bat: the log folder %MOVED% cannot be written: this run's log is %LOG%"
setlocal EnableDelayedExpansion
>&2 echo !MOVEDNOTE!
endlocal
goto :eof
:note_moved
setlocal EnableDelayedExpansion
>>"!BLOCK!" echo !MOVEDNOTE!
endlocal
goto :eof

rem Appends the block to the log in one piece, while holding the log's lock
rem folder. A log that cannot be written sends the block to the log of the
rem day in %TEMP%\feedbridge-logs, with a note; when that fails too, the
rem run's folder stays, and standard error names it.
:append
call :append_to "%LOG%"
if defined APPENDED goto :append_done
set "FAILEDLOG=%LOG%"
set "LOG=%TEMP%\feedbridge-logs\feedbridge-%TODAY%.log"
if /i "%FAILEDLOG%"=="%LOG%" goto :append_lost
if not exist "%TEMP%\feedbridge-logs\" mkdir "%TEMP%\feedbridge-logs" >nul 2>&1
set "MOVEDNOTE=run-feedbridge.bat: the log %FAILEDLOG% cannot be written: this run's log is %LOG%"
setlocal EnableDelayedExpansion
>&2 echo !MOVEDNOTE!
>"!RUNDIR!\note.txt" echo !MOVEDNOTE!
endlocal
type "%BLOCK%" >>"%RUNDIR%\note.txt"
set "BLOCK=%RUNDIR%\note.txt"
call :append_to "%LOG%"
if defined APPENDED goto :append_done
:append_lost
>&2 echo run-feedbridge.bat: no log can be written: this run's output stays in %RUNDIR%
goto :eof
:append_done
rmdir /s /q "%RUNDIR%" >nul 2>&1
goto :eof

:append_to
rem The append counts when the log grew: a redirection that cannot open the
rem log (held by another program, a folder of that name) does not always
rem set the exit code. A few tries, a second apart, before giving up.
set "APPENDED="
set /a ATTEMPTS=0
:append_again
set /a ATTEMPTS+=1
call :lock "%~1"
set "BEFORE="
if exist "%~1" for %%f in ("%~1") do set "BEFORE=%%~zf"
type "%BLOCK%" >>"%~1" 2>nul
set "AFTER="
if exist "%~1" for %%f in ("%~1") do set "AFTER=%%~zf"
if defined LOCKED rmdir "%~1.lock" >nul 2>&1
if defined AFTER if not "%AFTER%"=="%BEFORE%" set "APPENDED=1"
if defined APPENDED goto :eof
if %ATTEMPTS% geq 5 goto :eof
ping -n 2 127.0.0.1 >nul 2>&1
goto :append_again

rem The log's lock: a folder that only one run at a time can make. A lock
rem older than about 100 s was left by a run that was stopped while it
rem appended; it is then taken over (and removed after the append).
:lock
set "LOCKED="
set /a WAITED=0
:lock_again
(call )
mkdir "%~1.lock" >nul 2>&1
if not errorlevel 1 goto :lock_taken
rem A folder in which nothing can be made has no lock to wait for.
if not exist "%~1.lock\" goto :eof
set /a WAITED+=1
if %WAITED% geq 100 goto :lock_taken
ping -n 2 127.0.0.1 >nul 2>&1
goto :lock_again
:lock_taken
set "LOCKED=1"
goto :eof

rem Sets TODAY to the local date as YYYY-MM-DD, whatever the system's date
rem format: from PowerShell, or WMIC where there is no PowerShell, or else
rem the system's own date text, made fit for a file name.
:today
set "TODAY=%FEEDBRIDGE_TEST_TODAY%"
if defined TODAY goto :today_name
for /f "usebackq delims=" %%d in (`powershell -NoProfile -NonInteractive -Command "Get-Date -Format yyyy-MM-dd" 2^>nul`) do set "TODAY=%%d"
if defined TODAY goto :today_name
set "STAMP="
for /f "skip=1 tokens=1 delims=. " %%d in ('wmic os get LocalDateTime 2^>nul') do if not defined STAMP set "STAMP=%%d"
if defined STAMP set "TODAY=%STAMP:~0,4%-%STAMP:~4,2%-%STAMP:~6,2%"
if defined TODAY goto :today_name
set "TODAY=%DATE%"
:today_name
set "TODAY=%TODAY:/=-%"
set "TODAY=%TODAY:\=-%"
set "TODAY=%TODAY::=-%"
set "TODAY=%TODAY: =_%"
goto :eof

rem Sets DAYOK when TODAY is a date written YYYY-MM-DD.
:checkday
set "DAYOK="
if not "%TODAY:~10%"=="" goto :eof
if not "%TODAY:~4,1%%TODAY:~7,1%"=="--" goto :eof
for /f "delims=0123456789-" %%x in ("%TODAY%") do goto :eof
set "DAYOK=1"
goto :eof

rem Sets WORKDATE to the day before TODAY, across month and year ends and
rem with 29 February in leap years. (The 1 in front keeps 08 and 09 from
rem being read as octal numbers.)
:yesterday
set /a "Y=1%TODAY:~0,4% - 10000, M=1%TODAY:~5,2% - 100, D=1%TODAY:~8,2% - 100 - 1"
if %D% gtr 0 goto :yesterday_text
set /a "M-=1"
if %M% equ 0 set /a "M=12, Y-=1"
set /a "D=31"
if %M% equ 4 set /a "D=30"
if %M% equ 6 set /a "D=30"
if %M% equ 9 set /a "D=30"
if %M% equ 11 set /a "D=30"
if %M% equ 2 set /a "D=28 + ((!(Y %% 4) & !!(Y %% 100)) | !(Y %% 400))"
:yesterday_text
set /a "M+=100, D+=100"
set "WORKDATE=%Y%-%M:~1%-%D:~1%"
goto :eof
