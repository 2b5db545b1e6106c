#!/usr/bin/env python3
"""The catalogue drawn by a Slurm array on a one-node Slurm of the test's own.

Starts munged (its own key and socket), slurmctld and slurmd (a private configuration on
free loopback ports, state in a scratch folder), and runs deploy/slurm/pistra-shards.sbatch
as a 4-task array with the package's pistra-cli, with shard 3's output folder taken by a
file so that its task fails: Slurm must report that task FAILED and the others COMPLETED;
once the folder is free the task is requeued and completes, and the package's
`pistra-cli check-shards` passes on the four folders (and fails while shard 3 was missing).
Then the same array from the container image (pistra-shards-container.sbatch) through
podman, checked the same way. The shard scripts themselves refuse to run without a task id
or with one outside the count. Every daemon, container and file is removed whatever happens.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines  # noqa: E402

SLURM = os.path.join(engines.SOURCE, "deploy", "slurm")
SHARDS = 4

CONF = """ClusterName=pistra-test
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={ctld_port}
SlurmdPort={d_port}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={state}/munge/socket
StateSaveLocation={state}/state
SlurmdSpoolDir={state}/spool
SlurmctldPidFile={state}/slurmctld.pid
SlurmdPidFile={state}/slurmd.pid
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MailProg=/bin/true
SlurmdParameters=config_overrides
SlurmctldLogFile={state}/log/slurmctld.log
SlurmdLogFile={state}/log/slurmd.log
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName={host} NodeAddr=127.0.0.1 CPUs={cpus} RealMemory=4000 State=UNKNOWN
PartitionName=test Nodes={host} Default=YES MaxTime=INFINITE State=UP
"""


class Slurm:
    """munged, slurmctld and slurmd of this test, stopped by pid."""

    def __init__(self, state):
        self.state = state
        self.daemons = []
        for folder in ("munge", "state", "spool", "log"):
            os.makedirs(os.path.join(state, folder))
        os.chmod(os.path.join(state, "munge"), 0o711)
        key = os.path.join(state, "munge", "key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o400)
        self.host = socket.gethostname().split(".")[0]
        self.conf = os.path.join(state, "slurm.conf")
        with open(self.conf, "w") as f:
            f.write(CONF.format(host=self.host, state=state, ctld_port=engines.free_port(),
                                d_port=engines.free_port(), cpus=min(4, os.cpu_count() or 1)))
        self.env = dict(os.environ, SLURM_CONF=self.conf)

    def start(self):
        munge = os.path.join(self.state, "munge")
        log = open(os.path.join(self.state, "log", "daemons.log"), "w")
        self.daemons.append(subprocess.Popen(
            ["munged", "-F", "--force", "-S", f"{munge}/socket", f"--key-file={munge}/key",
             f"--pid-file={munge}/pid", f"--seed-file={munge}/seed",
             f"--log-file={self.state}/log/munged.log"], stdout=log, stderr=log))
        self.wait_for(lambda: os.path.exists(f"{munge}/socket"), "munged's socket")
        self.daemons.append(subprocess.Popen(["slurmctld", "-D", "-f", self.conf],
                                             stdout=log, stderr=log, env=self.env))
        self.daemons.append(subprocess.Popen(["slurmd", "-D", "-f", self.conf, "-N", self.host],
                                             stdout=log, stderr=log, env=self.env))
        self.wait_for(lambda: "idle" in self.run("sinfo", "-h", "-o", "%T", check=False).stdout,
                      "the node idle")

    def wait_for(self, ready, what, seconds=120):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for d in self.daemons:
                if d.poll() is not None:
                    raise SystemExit(f"{d.args[0]} ended with {d.returncode}: "
                                     + self.logs())
            if ready():
                return
            time.sleep(0.3)
        raise SystemExit(f"no {what} after {seconds} s: " + self.logs())

    def logs(self):
        text = ""
        for name in sorted(os.listdir(os.path.join(self.state, "log"))):
            with open(os.path.join(self.state, "log", name), errors="replace") as f:
                text += f"\n--- {name}\n" + "".join(f.readlines()[-15:])
        return text

    def run(self, *args, check=True, env=None):
        return subprocess.run(list(args), env=env or self.env, capture_output=True, text=True,
                              check=check)

    def states(self, job):
        """Each array task's state, by task id."""
        out = self.run("scontrol", "-o", "show", "job", job).stdout
        found = {}
        for line in out.splitlines():
            fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
            if "ArrayTaskId" in fields:
                found[fields["ArrayTaskId"]] = fields["JobState"]
        return found

    def stop(self):
        for d in reversed(self.daemons):
            if d.poll() is None:
                d.send_signal(signal.SIGTERM)
                try:
                    d.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    d.kill()
                    d.wait()


def shard_folders(out):
    return [os.path.join(out, f"shard-{k}") for k in range(1, SHARDS + 1)]


def array_run(slurm, script, out, env, problems, label):
    """Runs the array with shard 3 spoilt, checks the states, mends and requeues it."""
    os.makedirs(out)
    with open(os.path.join(out, "shard-3"), "w") as f:
        f.write("a file where shard 3's folder should be\n")
    start = time.monotonic()
    submitted = slurm.run("sbatch", "--wait", "--parsable", f"--array=1-{SHARDS}",
                          "--export=ALL", f"--chdir={out}", script, check=False,
                          env=dict(env, OUT=out))
    took = time.monotonic() - start
    job = submitted.stdout.strip().split(";")[0]
    states = slurm.states(job)
    want = {str(k): "FAILED" if k == 3 else "COMPLETED" for k in range(1, SHARDS + 1)}
    if submitted.returncode == 0 or states != want:
        logs = ""
        for name in sorted(n for n in os.listdir(out) if n.endswith(".log")):
            with open(os.path.join(out, name), errors="replace") as f:
                logs += f"\n--- {name}\n{f.read()[-2000:]}"
        problems.append(f"{label}: sbatch --wait gave {submitted.returncode}, the tasks "
                        f"{states}, expected shard 3 FAILED and the others COMPLETED{logs}")
        return None
    engines.log(f"ok: {label}: array of {SHARDS} in {took:.1f} s; shard 3 reported FAILED "
                f"({submitted.returncode}), the others COMPLETED")
    os.remove(os.path.join(out, "shard-3"))
    slurm.run("scontrol", "requeue", f"{job}_3")
    slurm.run("scontrol", "update", f"jobid={job}_3", "StartTime=now")
    slurm.wait_for(lambda: slurm.states(job).get("3") == "COMPLETED", "requeued shard 3")
    restarts = slurm.run("scontrol", "-o", "show", "job", f"{job}_3").stdout
    if "Restarts=1" not in restarts:
        problems.append(f"{label}: shard 3 was not run again: {restarts}")
    engines.log(f"ok: {label}: shard 3 requeued and COMPLETED")
    return job


def main():
    engines.need(["munged", "slurmctld", "slurmd", "sbatch", "scontrol", "podman",
                  "debootstrap", "runc", "dpkg-deb"], "The Slurm test")
    deb = engines.package()
    scratch = engines.scratch_folder("slurm")
    os.chmod(scratch, 0o755)
    slurm = Slurm(os.path.join(scratch, "slurm"))
    podman = engines.Podman(scratch)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    problems = []
    try:
        unpacked = os.path.join(scratch, "package")
        engines.run(["dpkg-deb", "-x", deb, unpacked])
        cli = os.path.join(unpacked, "usr", "bin", "pistra-cli")
        catalogue = os.path.join(scratch, "catalog")
        shutil.copytree(os.path.join(engines.SOURCE, "catalog"), catalogue)
        os.chmod(catalogue, 0o755)

        # Without a task id, or with one beyond the count, a task draws nothing.
        for script in ("pistra-shards.sbatch", "pistra-shards-container.sbatch"):
            for env in ({}, {"SLURM_ARRAY_TASK_ID": "5", "SLURM_ARRAY_TASK_COUNT": "4"},
                        {"SLURM_ARRAY_TASK_ID": "0", "SLURM_ARRAY_TASK_COUNT": "4"}):
                out = os.path.join(scratch, "refused")
                environment = {k: v for k, v in os.environ.items()
                               if not k.startswith("SLURM_")}
                environment.update(env, OUT=out, PISTRA_CLI=cli, PISTRA_DATA=catalogue,
                                   PISTRA_IMAGE="localhost/none")
                done = subprocess.run(["bash", os.path.join(SLURM, script)], env=environment,
                                      capture_output=True, text=True)
                if done.returncode != 2 or "no shard to draw" not in done.stderr or \
                        os.path.exists(out):
                    problems.append(f"{script} with {env or 'no task id'}: "
                                    f"{done.returncode} {done.stderr!r}")
        if not problems:
            engines.log("ok: the shard scripts refuse a missing task id and one out of range")

        slurm.start()
        engines.log("ok: munged, slurmctld and slurmd up")
        check = [cli, "--data", catalogue, "check-shards", "--offered"]
        env = dict(slurm.env, PISTRA_CLI=cli, PISTRA_DATA=catalogue)

        out = os.path.join(scratch, "plain")
        job = array_run(slurm, os.path.join(SLURM, "pistra-shards.sbatch"), out,
                        env, problems, "plain")
        if job:
            checked = subprocess.run(check + shard_folders(out), capture_output=True, text=True)
            if checked.returncode != 0:
                problems.append(f"check-shards after the plain array: {checked.stderr}")
            else:
                engines.log("ok: " + checked.stdout.strip())

        image = podman.build(deb, "localhost/pistra-test:slurm")
        out = os.path.join(scratch, "container")
        env = dict(env, PISTRA_IMAGE=image)
        env.update({k: v for k, v in podman.env.items() if k.startswith("CONTAINERS_")})
        job = array_run(slurm, os.path.join(SLURM, "pistra-shards-container.sbatch"), out,
                        env, problems, "container")
        if job:
            # Before, shard 3 missing; then all four.
            missing = subprocess.run(check + shard_folders(out)[:2] + shard_folders(out)[3:],
                                     capture_output=True, text=True)
            checked = subprocess.run(check + shard_folders(out), capture_output=True, text=True)
            if missing.returncode != 1 or "is in no shard" not in missing.stderr:
                problems.append(f"check-shards without shard 3: {missing.returncode}")
            if checked.returncode != 0:
                problems.append(f"check-shards after the container array: {checked.stderr}")
            else:
                engines.log("ok: " + checked.stdout.strip())
    except subprocess.CalledProcessError as e:
        problems.append(f"{e.cmd}: {e.returncode} {e.stdout} {e.stderr}")
    finally:
        if slurm.daemons:
            slurm.run("scancel", "--full", "--user=root", check=False)
        slurm.stop()
        podman.remove()
        shutil.rmtree(scratch, ignore_errors=True)
    for p in problems:
        print(f"FAIL: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
