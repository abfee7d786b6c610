# SPDX-License-Identifier: MIT
# fish completion for sonvelle-cli, made by 'sonvelle-cli --completion fish' from its
# commands and options.

function __sonvelle_cli_none --description 'no command is given yet'
    test (count (commandline -opc)) -eq 1
end

function __sonvelle_cli_using --description 'the command given is argv[1]'
    set -l words (commandline -opc)
    test (count $words) -ge 2; and test $words[2] = $argv[1]
end

function __sonvelle_cli_first --description 'the word typed is the first after the command'
    test (count (commandline -opc)) -eq 2
end

function __sonvelle_cli_slot_file --description 'the word typed follows --slot K'
    set -l words (commandline -opc)
    test (count $words) -ge 3; and test $words[-2] = --slot
end

complete -c sonvelle-cli -f
complete -c sonvelle-cli -n __sonvelle_cli_none -l help -s h -d 'the commands'
complete -c sonvelle-cli -n __sonvelle_cli_none -l version -d 'the version and the copyright'
complete -c sonvelle-cli -n __sonvelle_cli_none -l completion -x -a 'bash zsh fish' -d 'a completion script for the shell'
complete -c sonvelle-cli -n '__sonvelle_cli_using --completion; and __sonvelle_cli_first' -a 'bash zsh fish'
complete -c sonvelle-cli -n __sonvelle_cli_none -a discover -d 'list the cameras on the local network'
complete -c sonvelle-cli -n __sonvelle_cli_none -a upload -d 'upload MP3 files into numbered music slots'
complete -c sonvelle-cli -n __sonvelle_cli_none -a list -d 'print the camera\'s music list'
complete -c sonvelle-cli -n __sonvelle_cli_none -a play -d 'play the music of one slot'
complete -c sonvelle-cli -n __sonvelle_cli_none -a stop -d 'stop playing'
complete -c sonvelle-cli -n __sonvelle_cli_none -a targets -d 'list, add or remove the addresses every search also probes'
complete -c sonvelle-cli -n __sonvelle_cli_none -a cameras -d 'the cameras known by name: list, check, add, group, import, export'
complete -c sonvelle-cli -n __sonvelle_cli_none -a prepare -d 'make any sound file into a camera-ready MP3'
complete -c sonvelle-cli -n __sonvelle_cli_none -a announce -d 'speak a text, upload it into a slot and play it everywhere'
complete -c sonvelle-cli -n __sonvelle_cli_none -a schedule -d 'add, list, remove or run timed sounds (systemd user timers)'

complete -c sonvelle-cli -n '__sonvelle_cli_using discover' -l json -d 'one JSON object per camera and line, with the keys name, model, vendor,...'
complete -c sonvelle-cli -n '__sonvelle_cli_using discover' -l all -d 'list every camera that answers, whatever its vendor and model'
complete -c sonvelle-cli -n '__sonvelle_cli_using discover' -l target -x -d 'also probe this address, or each address of this range (up to a /22), by...'
complete -c sonvelle-cli -n '__sonvelle_cli_using discover' -l save -d 'keep every camera found in the inventory (\'sonvelle-cli cameras\'): new...'
complete -c sonvelle-cli -n '__sonvelle_cli_using discover' -l help -s h -d 'this text'

complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l camera -x -d 'the camera: an IPv4 address or a host name; the port defaults to 80'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l slot -x -a '1 2 3 4 5' -d 'put FILE into music slot K (1-5); repeatable, each slot once'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload; and __sonvelle_cli_slot_file' -F
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l model -x -d 'the camera\'s model and firmware, for the tag check'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l firmware -x -d 'the camera\'s model and firmware, for the tag check'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l force -d 'upload files that the checks would refuse'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l prepare -d 'make each FILE that is not a camera-ready MP3 into one first (as...'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l time-limit -x -d 'give up a request after S seconds, from 1 to 86400 (default 300); the...'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l proxy -x -a env -d 'send the requests through this HTTP proxy (port 8080 when none is...'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l proxy-bypass -x -d 'connect directly, not through the proxy, to a camera whose host matches...'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l bypass-local -d 'connect directly to a camera whose IPv4 address lies in the subnet of...'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l help -s h -d 'this text'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l group -x -d 'adds the inventory\'s cameras of group NAME; repeatable'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l retry -r -F -d 'adds the cameras whose rows failed in REPORT (the lines that --json...'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l cameras -r -F -d 'adds the cameras of FILE: one HOST[:PORT] a line, \'#\' starts a comment,...'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l all -d 'searches first, as \'sonvelle-cli discover\' does, and adds every camera...'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l any-model -d 'with --all: every camera that answers, whatever its model'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l jobs -x -d 'cameras served at a time, 1-256 (default 8)'
complete -c sonvelle-cli -n '__sonvelle_cli_using upload' -l json -d 'one JSON object per camera and line on standard output, with the keys...'

complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l camera -x -d 'the camera: an IPv4 address or a host name; the port defaults to 80'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l time-limit -x -d 'give up a request after S seconds, from 1 to 86400 (default 300); the...'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l proxy -x -a env -d 'send the requests through this HTTP proxy (port 8080 when none is...'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l proxy-bypass -x -d 'connect directly, not through the proxy, to a camera whose host matches...'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l bypass-local -d 'connect directly to a camera whose IPv4 address lies in the subnet of...'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l help -s h -d 'this text'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l group -x -d 'adds the inventory\'s cameras of group NAME; repeatable'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l retry -r -F -d 'adds the cameras whose rows failed in REPORT (the lines that --json...'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l cameras -r -F -d 'adds the cameras of FILE: one HOST[:PORT] a line, \'#\' starts a comment,...'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l all -d 'searches first, as \'sonvelle-cli discover\' does, and adds every camera...'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l any-model -d 'with --all: every camera that answers, whatever its model'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l jobs -x -d 'cameras served at a time, 1-256 (default 8)'
complete -c sonvelle-cli -n '__sonvelle_cli_using list' -l json -d 'one JSON object per camera and line on standard output, with the keys...'

complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l camera -x -d 'the camera: an IPv4 address or a host name; the port defaults to 80'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l slot -x -a '1 2 3 4 5' -d 'the music slot to play, from 1 to 5'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l time-limit -x -d 'give up a request after S seconds, from 1 to 86400 (default 300); the...'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l proxy -x -a env -d 'send the requests through this HTTP proxy (port 8080 when none is...'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l proxy-bypass -x -d 'connect directly, not through the proxy, to a camera whose host matches...'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l bypass-local -d 'connect directly to a camera whose IPv4 address lies in the subnet of...'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l help -s h -d 'this text'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l group -x -d 'adds the inventory\'s cameras of group NAME; repeatable'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l retry -r -F -d 'adds the cameras whose rows failed in REPORT (the lines that --json...'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l cameras -r -F -d 'adds the cameras of FILE: one HOST[:PORT] a line, \'#\' starts a comment,...'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l all -d 'searches first, as \'sonvelle-cli discover\' does, and adds every camera...'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l any-model -d 'with --all: every camera that answers, whatever its model'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l jobs -x -d 'cameras served at a time, 1-256 (default the whole set)'
complete -c sonvelle-cli -n '__sonvelle_cli_using play' -l json -d 'one JSON object per camera and line on standard output, with the keys...'

complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l camera -x -d 'the camera: an IPv4 address or a host name; the port defaults to 80'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l time-limit -x -d 'give up a request after S seconds, from 1 to 86400 (default 300); the...'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l proxy -x -a env -d 'send the requests through this HTTP proxy (port 8080 when none is...'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l proxy-bypass -x -d 'connect directly, not through the proxy, to a camera whose host matches...'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l bypass-local -d 'connect directly to a camera whose IPv4 address lies in the subnet of...'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l help -s h -d 'this text'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l group -x -d 'adds the inventory\'s cameras of group NAME; repeatable'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l retry -r -F -d 'adds the cameras whose rows failed in REPORT (the lines that --json...'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l cameras -r -F -d 'adds the cameras of FILE: one HOST[:PORT] a line, \'#\' starts a comment,...'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l all -d 'searches first, as \'sonvelle-cli discover\' does, and adds every camera...'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l any-model -d 'with --all: every camera that answers, whatever its model'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l jobs -x -d 'cameras served at a time, 1-256 (default 8)'
complete -c sonvelle-cli -n '__sonvelle_cli_using stop' -l json -d 'one JSON object per camera and line on standard output, with the keys...'

complete -c sonvelle-cli -n '__sonvelle_cli_using targets' -l help -s h -d 'this text'
complete -c sonvelle-cli -n '__sonvelle_cli_using targets; and __sonvelle_cli_first' -a 'list add remove'
complete -c sonvelle-cli -n '__sonvelle_cli_using targets; and not __sonvelle_cli_first' -F

complete -c sonvelle-cli -n '__sonvelle_cli_using cameras' -l json -d 'list, check, export: JSON (list, check: one object per camera and line)'
complete -c sonvelle-cli -n '__sonvelle_cli_using cameras' -l csv -d 'export: CSV with a header line (the default)'
complete -c sonvelle-cli -n '__sonvelle_cli_using cameras' -l name -x -d 'add: the camera\'s name'
complete -c sonvelle-cli -n '__sonvelle_cli_using cameras' -l mac -x -d 'add: the camera\'s MAC (six hex pairs joined by \':\' or \'-\')'
complete -c sonvelle-cli -n '__sonvelle_cli_using cameras' -l rounds -x -d 'check: this many rounds, one every --interval (default 1)'
complete -c sonvelle-cli -n '__sonvelle_cli_using cameras' -l interval -x -d 'check: seconds from one round\'s start to the next (default 30), over...'
complete -c sonvelle-cli -n '__sonvelle_cli_using cameras' -l time-limit -x -d 'check: give up a camera\'s check after S seconds (default 5)'
complete -c sonvelle-cli -n '__sonvelle_cli_using cameras' -l jobs -x -d 'check: cameras checked at a time, 1-256 (default 4)'
complete -c sonvelle-cli -n '__sonvelle_cli_using cameras' -l help -s h -d 'this text'
complete -c sonvelle-cli -n '__sonvelle_cli_using cameras; and __sonvelle_cli_first' -a 'list check add remove rename group ungroup import export'
complete -c sonvelle-cli -n '__sonvelle_cli_using cameras; and not __sonvelle_cli_first' -F

complete -c sonvelle-cli -n '__sonvelle_cli_using prepare' -l output -s o -r -F -d 'the camera-ready MP3 to write (needed)'
complete -c sonvelle-cli -n '__sonvelle_cli_using prepare' -l loudness -x -d 'the loudness to set, -30 to -10 LUFS (default -16)'
complete -c sonvelle-cli -n '__sonvelle_cli_using prepare' -l stereo -d 'keep two channels (by default the sound is mixed to mono)'
complete -c sonvelle-cli -n '__sonvelle_cli_using prepare' -l rate -x -a '44100 48000 32000' -d 'the sample rate: 44100, 48000, 32000 (default 44100)'
complete -c sonvelle-cli -n '__sonvelle_cli_using prepare' -l trim -d 'cut a sound too long for a slot to the longest that fits, with a short...'
complete -c sonvelle-cli -n '__sonvelle_cli_using prepare' -l json -d 'print what was found and made as one JSON object on standard output'
complete -c sonvelle-cli -n '__sonvelle_cli_using prepare' -l help -s h -d 'this text'
complete -c sonvelle-cli -n '__sonvelle_cli_using prepare' -F

complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l camera -x -d 'the camera: an IPv4 address or a host name; the port defaults to 80'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l slot -x -a '1 2 3 4 5' -d 'the music slot the announcement goes into and is played from, 1-5...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l time-limit -x -d 'give up a request after S seconds, from 1 to 86400 (default 300); the...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l proxy -x -a env -d 'send the requests through this HTTP proxy (port 8080 when none is...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l proxy-bypass -x -d 'connect directly, not through the proxy, to a camera whose host matches...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l bypass-local -d 'connect directly to a camera whose IPv4 address lies in the subnet of...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l help -s h -d 'this text'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l group -x -d 'adds the inventory\'s cameras of group NAME; repeatable'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l retry -r -F -d 'adds the cameras whose rows failed in REPORT (the lines that --json...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l cameras -r -F -d 'adds the cameras of FILE: one HOST[:PORT] a line, \'#\' starts a comment,...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l all -d 'searches first, as \'sonvelle-cli discover\' does, and adds every camera...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l any-model -d 'with --all: every camera that answers, whatever its model'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l jobs -x -d 'cameras served at a time, 1-256 (default 8; play: all)'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l json -d 'one JSON object per camera and line on standard output, with the keys...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l voice -x -d 'ENGINE:VOICE (flite:rms, festival:us-slt-hts, espeak-ng:de) or a...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l voices -d 'list the voices installed here by language, each language\'s default...'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l chime -d 'a short two-tone chime before each saying'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l repeat -x -d 'say it N times, 1-10 (default 1)'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l output -s o -r -F -d 'only write the announcement\'s MP3 to FILE; no camera is asked'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l loudness -x -d 'the loudness to set, -30 to -10 LUFS (default -16)'
complete -c sonvelle-cli -n '__sonvelle_cli_using announce' -l rate -x -a '44100 48000 32000' -d 'the sample rate: 44100, 48000, 32000 (default 44100)'

complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l at -x -d 'when it runs, as systemd writes calendars: daily, Mon..Fri 07:30, *-*-*...'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l camera -x -d 'a camera: HOST[:PORT], name:NAME or mac:MAC, kept as written and looked...'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l group -x -d 'the cameras of group G at each run; repeatable'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l play -x -a '1 2 3 4 5' -d 'play music slot K (1-5)'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l stop-after -x -d 'with --play: stop the cameras S seconds later (1-86400), even when the...'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l announce -x -d 'speak TEXT on the cameras (up to 4000 bytes of UTF-8)'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l voice -x -d 'with --announce: the voice, ENGINE:VOICE or a language'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l chime -d 'with --announce: a chime before the words'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l repeat -x -d 'with --announce: say it N times (1-10)'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l slot -x -a '1 2 3 4 5' -d 'with --announce: the slot the speech goes into (1-5)'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l catch-up -x -d 'add, due: skip a run that starts more than S seconds after its time (the...'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l allow-unknown -d 'add: take name:, mac: and --group references that the inventory does not...'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l replace -d 'add: replace the schedule of that name, if any'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l json -d 'list: one JSON object per schedule and line, with the keys name,...'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule' -l help -s h -d 'this text'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule; and __sonvelle_cli_first' -a 'add list remove run due closing'
complete -c sonvelle-cli -n '__sonvelle_cli_using schedule; and not __sonvelle_cli_first' -F
