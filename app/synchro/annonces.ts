// Messages of the sync work for the team screen's status line: the conflict dialog,
// drawn above every screen, says there what it resolved.
import { useEffect, useState } from 'react';

type Ecouteur = (message: string) => void;
const ecouteurs = new Set<Ecouteur>();

export function annoncerSynchro(message: string): void {
  for (const e of ecouteurs) e(message);
}

/** The last message, and a way to set or clear it from the screen itself. */
export function useAnnonceSynchro(): [string | null, (m: string | null) => void] {
  const [message, setMessage] = useState<string | null>(null);
  useEffect(() => {
    const e: Ecouteur = (m) => setMessage(m);
    ecouteurs.add(e);
    return () => {
      ecouteurs.delete(e);
    };
  }, []);
  return [message, setMessage];
}

// The summary of the last package import, shown in the conflict dialog beside the
// conflicts it found so the counts stay readable while the owner decides.
let resume: string | null = null;
const ecouteursResume = new Set<(r: string | null) => void>();

export function definirResumeImport(r: string | null): void {
  resume = r;
  for (const e of ecouteursResume) e(r);
}

export function useResumeImport(): string | null {
  const [r, setR] = useState(resume);
  useEffect(() => {
    ecouteursResume.add(setR);
    setR(resume);
    return () => {
      ecouteursResume.delete(setR);
    };
  }, []);
  return r;
}
