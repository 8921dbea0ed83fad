// Join requests above every screen: the first one waits for the owner's answer. The
// banner stays fixed in view wherever the owner has scrolled, a short tone sounds and the
// window title changes when a new request arrives.
import { useEffect, useRef, useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { useCoquille } from '../coquille/contexte';
import { deciderDemande, libelleDemande } from './actions';
import { definirMessageEquipe, useEquipe } from './equipe';
import type { DemandeWifi } from './serveurWifi';
import './equipe.css';

/** A short two-note tone; silent where the page may not play sound. */
function signalSonore(): void {
  try {
    const Contexte =
      window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
    if (!Contexte) return;
    const ctx = new Contexte();
    const volume = ctx.createGain();
    volume.gain.value = 0.06;
    volume.connect(ctx.destination);
    [880, 1175].forEach((frequence, i) => {
      const o = ctx.createOscillator();
      o.frequency.value = frequence;
      o.connect(volume);
      o.start(ctx.currentTime + i * 0.16);
      o.stop(ctx.currentTime + i * 0.16 + 0.14);
      if (i === 1) o.onended = () => void ctx.close().catch(() => undefined);
    });
  } catch {
    /* no sound here: the banner and the title still show the request */
  }
}

export const prefixeTitreDemandes = (n: number) => `(${n}) Demande d'accès — `;

/** Sounds once per new request and shows the number of waiting requests in the window title. */
function useSignalDemandes(demandes: readonly DemandeWifi[]): void {
  const vues = useRef(new Set<string>());
  const ids = demandes.map((d) => d.id).join('|');
  useEffect(() => {
    const liste = ids ? ids.split('|') : [];
    if (liste.some((id) => !vues.current.has(id))) signalSonore();
    vues.current = new Set(liste);
    if (liste.length === 0) return;
    const titre = document.title.replace(/^\(\d+\) Demande d'accès — /, '');
    document.title = prefixeTitreDemandes(liste.length) + titre;
    return () => {
      document.title = titre;
    };
  }, [ids]);
}

/** Accept and refuse buttons of one request, with the message they leave on the team screen. */
export function DecisionDemande({ demande }: { demande: DemandeWifi }) {
  const { utilisateur } = useCoquille();
  const [enCours, setEnCours] = useState(false);
  const decider = async (accepter: boolean) => {
    setEnCours(true);
    definirMessageEquipe(await deciderDemande(demande, accepter, utilisateur));
    setEnCours(false);
  };
  return (
    <div className="e-banniere__actions">
      <Bouton disabled={enCours} onClick={() => void decider(true)}>
        Accepter
      </Bouton>
      <Bouton disabled={enCours} onClick={() => void decider(false)}>
        Refuser
      </Bouton>
    </div>
  );
}

export function BanniereDemandes() {
  const { serveur } = useEquipe();
  const demandes = serveur.actif ? serveur.demandes : [];
  useSignalDemandes(demandes);
  const d = demandes[0];
  if (!d) return null;
  // The server refused the same code to another device: the owner decides knowing it.
  const autres = typeof d.autres_appareils === 'number' ? d.autres_appareils : 0;
  const autre = typeof d.autre_appareil === 'string' ? d.autre_appareil : '';
  return (
    <div className="e-banniere" role="alert">
      <span className="e-banniere__texte">
        {libelleDemande(d)}
        {demandes.length > 1 && (
          <span className="e-banniere__suite"> (+{demandes.length - 1} autre(s) en attente)</span>
        )}
        {autres > 0 && (
          <>
            <br />
            <strong>
              Attention : un autre appareil{autre ? ` (${autre})` : ''} a aussi présenté ce code. Refusez en cas de
              doute.
            </strong>
          </>
        )}
      </span>
      <DecisionDemande key={d.id} demande={d} />
    </div>
  );
}
