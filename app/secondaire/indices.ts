// Whether this page may be a team device, from what costs nothing to read: the join
// path, an invitation in the address, the mark of a page served by the principal, and
// what this device remembers. Only when one of them is there is the principal asked.
import { modeMemorise } from './stockage';

export interface Indices {
  /** The "invite" parameter of the address, trimmed (possibly empty). */
  inviteParam: string;
  cheminRejoindre: boolean;
  /** The page was served by the principal's LAN team server. */
  serviParPrincipal: boolean;
  memorise: boolean;
}

export function lireIndices(): Indices {
  let inviteParam = '';
  let cheminRejoindre = false;
  try {
    inviteParam = (new URLSearchParams(location.search).get('invite') ?? '').trim();
    cheminRejoindre = location.pathname.includes('/rejoindre-equipe');
  } catch {
    /* no address: a test or an unusual host */
  }
  const serviParPrincipal =
    typeof document !== 'undefined' && document.querySelector('meta[name="vestra-wifi-host"]') !== null;
  return { inviteParam, cheminRejoindre, serviParPrincipal, memorise: modeMemorise() };
}

/** False when this page is certainly this device's own principal page. */
export function peutEtreSecondaire(i: Indices, hote: boolean): boolean {
  const demande = i.cheminRejoindre || i.inviteParam !== '' || i.memorise;
  if (hote && !demande) return false;
  return demande || i.serviParPrincipal;
}
