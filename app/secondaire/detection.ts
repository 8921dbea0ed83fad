// Whether this page is a team device: asked of the principal when the cheap signs say
// it may be one.
import { hotePresent } from '../natif/pont';
import { cheminApi, localiserPrincipal } from './client';
import { lireIndices, peutEtreSecondaire } from './indices';

export interface Detection {
  estSecondaire: boolean;
  inviteParam: string;
  app_nom?: string;
  app_version?: string;
  structure_nom?: string;
  revision?: number;
}

export async function detecterModeSecondaire(): Promise<Detection> {
  const i = lireIndices();
  const base = { estSecondaire: false, inviteParam: i.inviteParam };
  if (!peutEtreSecondaire(i, hotePresent())) return base;
  const demande = i.cheminRejoindre || i.inviteParam !== '' || i.memorise;
  try {
    await localiserPrincipal(i.inviteParam);
    const r = await fetch(cheminApi('/api/wifi/info'), { headers: { Accept: 'application/json' }, cache: 'no-store' });
    if (!r.ok) return { ...base, estSecondaire: demande };
    if (!(r.headers.get('content-type') ?? '').includes('application/json'))
      return { ...base, estSecondaire: i.memorise };
    const info = (await r.json()) as Record<string, unknown>;
    if (info.mode_principal !== true) return { ...base, estSecondaire: demande };
    return {
      ...base,
      estSecondaire: true,
      app_nom: String(info.app_nom ?? ''),
      app_version: String(info.app_version ?? ''),
      structure_nom: String(info.structure_nom ?? ''),
      revision: Number(info.revision ?? 0),
    };
  } catch {
    return { ...base, estSecondaire: demande };
  }
}
