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
rem Both output streams of the run are appended to the log file of the day,
rem logs\feedbridge-YYYY-MM-DD.log beside this file (set FEEDBRIDGE_LOG_DIR
rem for another folder). feedbridge.exe ends with exit code 0 even when the
rem action failed; this file ends with exit code 0 only when the run wrote
rem the result line 1, and with 1 otherwise (2 for wrong arguments), so that
rem a scheduler sees the failure.

setlocal EnableExtensions DisableDelayedExpansion

set "BRIDGE=%~dp0feedbridge.exe"
set "LOGDIR=%FEEDBRIDGE_LOG_DIR%"
if not defined LOGDIR set "LOGDIR=%~dp0logs"

set "ACTION=%~1"
set "EXCHANGE=%~2"
set "WORKDATE=%~3"
if not defined ACTION (
  echo usage: run-feedbridge.bat ^<action^> [^<exchange file^>] [^<working date^>] 1>&2
  exit /b 2
)
if defined EXCHANGE (
  if not "%EXCHANGE:~1,1%"==":" if not "%EXCHANGE:~0,2%"=="\\" (
    echo run-feedbridge.bat: give the exchange file with its full path, not "%EXCHANGE%" 1>&2
    exit /b 2
  )
)

if not exist "%LOGDIR%\" mkdir "%LOGDIR%"
call :today
set "LOG=%LOGDIR%\feedbridge-%TODAY%.log"
set "OUT=%LOGDIR%\run-%ACTION%-%RANDOM%%RANDOM%.tmp"

set "ARGS=-a "%ACTION%""
if defined EXCHANGE set ARGS=%ARGS% -p "%EXCHANGE%"
if defined WORKDATE set ARGS=%ARGS% -d "%WORKDATE%"

rem The run's output goes to a file of its own first: the result line must
rem be looked for in this run's lines only.
"%BRIDGE%" %ARGS% >"%OUT%" 2>&1
set "STATUS=%ERRORLEVEL%"

set "RESULT="
for /f "usebackq delims=" %%l in ("%OUT%") do if "%%l"=="1" set "RESULT=1"

>>"%LOG%" echo ==== %TODAY% %TIME% feedbridge.exe %ARGS%
type "%OUT%" >>"%LOG%"
if defined RESULT (
  >>"%LOG%" echo ==== exit code 0: result line 1
) else (
  >>"%LOG%" echo ==== exit code 1: no result line 1, exit status of feedbridge.exe %STATUS%
)
del "%OUT%" 2>nul

if defined RESULT exit /b 0
exit /b 1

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
