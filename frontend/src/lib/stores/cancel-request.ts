/** A job that shows a cancel request as pending while `cancelling` is set. */
export interface CancellableJob {
  cancelling: boolean;
}

/**
 * Asks a running job to stop, once: `cancelling` is set while the request is out and cleared
 * again when the request fails (the job is still running then), the failure passed on.
 */
export async function requestCancel(job: CancellableJob, running: boolean, cancel: () => Promise<unknown>): Promise<void> {
  if (!running || job.cancelling) return;
  job.cancelling = true;
  try {
    await cancel();
  } catch (error) {
    job.cancelling = false;
    throw error;
  }
}
