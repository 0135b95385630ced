@echo off
rem Registers the six daily tasks of feedbridge in Windows Task Scheduler, in
rem its folder \feedbridge, each one running run-feedbridge.bat of this
rem folder:
rem
rem   register-tasks.bat <exchange folder> [<account>]
rem       registers the tasks, replacing tasks of the same names
rem   register-tasks.bat /show <exchange folder> [<account>]
rem       only shows the schtasks commands that would register them
rem   register-tasks.bat /delete
rem       removes the tasks again (the files and the database stay as they are)
rem
rem Run it from a command prompt opened as administrator. <account> is the
rem Windows account the tasks run as (schtasks asks for its password, so that
rem the tasks run whether the account is logged on or not); left out, they
rem run as SYSTEM, which may write in this folder (the logs) and in folders of
rem this PC, but cannot reach network shares: for an exchange folder on
rem \\server\share give an account that can.
rem
rem   task                     daily at  working date  exchange file
rem   \feedbridge\getdata         00:30  yesterday     <exchange folder>\getdata.xml
rem   \feedbridge\getdatamix      00:35  yesterday     <exchange folder>\getdatamix.xml
rem   \feedbridge\getdataresi     00:40  yesterday     <exchange folder>\getdataresi.xml
rem   \feedbridge\senddatafeed    04:00  today         <exchange folder>\senddatafeed.xml
rem   \feedbridge\senddatarecipe  04:10  today         <exchange folder>\senddatarecipe.xml
rem   \feedbridge\feedgdailycost  04:20  today         <exchange folder>\feedgdailycost.xml
rem
rem The exports write the day that ended, after midnight; the imports read
rem what the herd platform left in the exchange folder for the new day, the
rem feeds before the recipes that use them. Other times: change them in Task
rem Scheduler, or in the list below, and register again.
rem
rem Exit code: 0 when every task was registered (or removed), 1 otherwise,
rem 2 for wrong arguments.

setlocal EnableExtensions DisableDelayedExpansion
set "BAT=%~dp0run-feedbridge.bat"
set "SHOW="
if /i "%~1"=="/delete" goto :delete
set "EXCHANGE=%~1"
set "ACCOUNT=%~2"
if /i not "%~1"=="/show" goto :arguments
set "SHOW=1"
set "EXCHANGE=%~2"
set "ACCOUNT=%~3"
:arguments
if not defined EXCHANGE goto :usage
if "%EXCHANGE%"=="/?" goto :usage
if "%EXCHANGE%"=="-h" goto :usage
rem The exchange folder with its full path, without a last backslash.
:trim
if not "%EXCHANGE:~-1%"=="\" goto :trimmed
set "EXCHANGE=%EXCHANGE:~0,-1%"
goto :trim
:trimmed
if "%EXCHANGE:~1,2%"==":\" goto :folder
if "%EXCHANGE:~0,2%"=="\\" goto :folder
>&2 echo register-tasks.bat: give the exchange folder with its full path, not "%EXCHANGE%"
exit /b 2
:folder
if not exist "%EXCHANGE%\" >&2 echo register-tasks.bat: note: the folder %EXCHANGE% does not exist yet
set "RUNAS=/RU SYSTEM"
if defined ACCOUNT set RUNAS=/RU "%ACCOUNT%" /RP *

set "FAILED=0"
rem Each task: action, time, working date.
for %%t in ("getdata 00:30 yesterday" "getdatamix 00:35 yesterday" "getdataresi 00:40 yesterday" "senddatafeed 04:00 today" "senddatarecipe 04:10 today" "feedgdailycost 04:20 today") do call :task %%~t
if defined SHOW exit /b 0
if not "%FAILED%"=="0" goto :failed
echo register-tasks.bat: six tasks registered in the folder \feedbridge of Task Scheduler
exit /b 0
:failed
>&2 echo register-tasks.bat: %FAILED% of the six tasks could not be registered
exit /b 1

rem The command line of a task is at most 261 characters long (schtasks):
rem a long install or exchange path may make it too long; schtasks then says so.
:task
set TR="\"%BAT%\" %1 \"%EXCHANGE%\%1.xml\" %3"
if not defined SHOW goto :task_create
echo schtasks /Create /F /TN "\feedbridge\%1" /SC DAILY /ST %2 %RUNAS% /TR %TR%
goto :eof
:task_create
schtasks /Create /F /TN "\feedbridge\%1" /SC DAILY /ST %2 %RUNAS% /TR %TR%
if errorlevel 1 set /a FAILED+=1
goto :eof

:delete
set "FAILED=0"
for %%a in (getdata getdatamix getdataresi senddatafeed senddatarecipe feedgdailycost) do call :untask %%a
if not "%FAILED%"=="0" exit /b 1
exit /b 0
:untask
schtasks /Delete /F /TN "\feedbridge\%1"
if errorlevel 1 set /a FAILED+=1
goto :eof

:usage
>&2 echo usage: register-tasks.bat [/show] ^<exchange folder^> [^<account^>]   or   register-tasks.bat /delete
exit /b 2
