@echo off
rem Runs one action of feedbridge.exe for a scheduler such as Task Scheduler
rem and keeps what it wrote:
rem
rem   run-feedbridge.bat <action> [<exchange file>] [<working date>]
rem
rem   run-feedbridge.bat getdata "D:\exchange files\getdata.xml"
rem   run-feedbridge.bat senddatafeed D:\exchange\feeds.xml 2021-01-05
rem
rem feedbridge.exe is taken from the folder of this file, whatever folder the
rem caller starts in. The exchange file must be given with its full path
rem (drive or \\server): a relative path would be taken from the working
rem folder, which is C:\Windows\System32 under Task Scheduler. Leave out the
rem working date for today.
rem
rem Both output streams of the run are appended, in UTF-8, to the log file of
rem the day, logs\feedbridge-YYYY-MM-DD.log beside this file (set
rem FEEDBRIDGE_LOG_DIR for another folder). feedbridge.exe ends with exit code
rem 0 even when the action failed; this file ends with exit code 0 only when
rem the last line that the run wrote to standard output is the result line 1,
rem and with 1 otherwise (2 for wrong arguments, also written to the log), so
rem that a scheduler sees the failure.

setlocal EnableExtensions DisableDelayedExpansion

rem The log is UTF-8, as feedbridge.exe writes it: this file's own lines
rem (paths in any script among them) go out in the same encoding. The
rem console's code page is put back at the end.
set "OLDCP="
for /f "tokens=2 delims=:." %%c in ('chcp') do set "OLDCP=%%c"
chcp 65001 >nul 2>&1

set "BRIDGE=%~dp0feedbridge.exe"
set "LOGDIR=%FEEDBRIDGE_LOG_DIR%"
if not defined LOGDIR set "LOGDIR=%~dp0logs"
if not exist "%LOGDIR%\" mkdir "%LOGDIR%"
call :today
set "LOG=%LOGDIR%\feedbridge-%TODAY%.log"

set "ACTION=%~1"
set "EXCHANGE=%~2"
set "WORKDATE=%~3"
rem Wrong arguments end with exit code 2; the reason goes to standard error
rem and to the log, where whoever looks into a failed task finds it.
if not defined ACTION goto :usage
if "%ACTION%"=="-h" goto :usage
if "%ACTION%"=="--help" goto :usage
if "%ACTION%"=="/?" goto :usage
rem A full path starts with a drive and a separator, or with \\; a path like
rem C:exchange\x.xml is relative to a working folder of that drive.
if not defined EXCHANGE goto :run
if "%EXCHANGE:~1,2%"==":\" goto :run
if "%EXCHANGE:~1,2%"==":/" goto :run
if "%EXCHANGE:~0,2%"=="\\" goto :run
set "WRONG=run-feedbridge.bat: give the exchange file with its full path, not "%EXCHANGE%""
goto :wrong
:usage
set "WRONG=usage: run-feedbridge.bat <action> [<exchange file>] [<working date>]"
:wrong
set "GIVEN=%*"
rem Delayed expansion writes < > & and quotes of the texts as they are.
setlocal EnableDelayedExpansion
>&2 echo !WRONG!
>>"!LOG!" echo ==== !TODAY! !TIME! run-feedbridge.bat !GIVEN!
>>"!LOG!" echo !WRONG!
>>"!LOG!" echo ==== exit code 2: wrong arguments
endlocal
set "CODE=2"
goto :finish

:run
set "OUT=%LOGDIR%\run-%ACTION%-%RANDOM%%RANDOM%.tmp"
set "ERR=%OUT%.err"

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

>>"%LOG%" echo ==== %TODAY% %TIME% feedbridge.exe %ARGS%
type "%OUT%" >>"%LOG%"
type "%ERR%" >>"%LOG%"
rem Compared with delayed expansion: a line holding quotes, & or | stays text.
set "CODE=1"
setlocal EnableDelayedExpansion
if "!LAST!"=="1" set "CODE=0"
endlocal & set "CODE=%CODE%"
if "%CODE%"=="0" (
  >>"%LOG%" echo ==== exit code 0: result line 1
) else (
  >>"%LOG%" echo ==== exit code 1: no result line 1, exit status of feedbridge.exe %STATUS%
)
del "%OUT%" "%ERR%" 2>nul

:finish
if defined OLDCP chcp %OLDCP% >nul 2>&1
exit /b %CODE%

rem Sets TODAY to the local date as YYYY-MM-DD, whatever the system's date
rem format: from PowerShell, or WMIC where there is no PowerShell, or the
rem system's own date text made fit for a file name.
:today
set "TODAY="
for /f "usebackq delims=" %%d in (`powershell -NoProfile -NonInteractive -Command "Get-Date -Format yyyy-MM-dd" 2^>nul`) do set "TODAY=%%d"
if defined TODAY goto :eof
set "STAMP="
for /f "skip=1 tokens=1 delims=. " %%d in ('wmic os get LocalDateTime 2^>nul') do if not defined STAMP set "STAMP=%%d"
if defined STAMP set "TODAY=%STAMP:~0,4%-%STAMP:~4,2%-%STAMP:~6,2%"
if defined TODAY goto :eof
set "TODAY=%DATE:/=-%"
set "TODAY=%TODAY: =_%"
goto :eof
