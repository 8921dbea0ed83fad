// Join screen of a team device, in three gestures: the collaborator types the code (or
// pastes the link), the owner touches "Accepter", the device is connected. Custom-mode
// accounts sign in with identifier, password and PIN, and personalise them the first time.
import { useEffect, useRef, useState } from 'react';
import produit from '../../produit.json';
import { Bouton } from '../commun/ui/Bouton';
import { Champ } from '../commun/ui/Champ';
import { Icone } from '../commun/ui/Icone';
import {
  analyserInvitation,
  connecterCollaborateur,
  libelleAppareil,
  lireSel,
  rejoindreEquipe,
  statutDemande,
  type ObjetJson,
} from './client';
import './secondaire.css';

type Etape = 'invitation' | 'attente' | 'connexion';

interface Props {
  /** Organisation name learnt when the principal was found. */
  organisation?: string;
  inviteParam: string;
  /** A revocation or logout message from the shell. */
  erreurInitiale?: string;
  /** The leave-mode button is offered (a native host, or a page not served by the principal). */
  peutQuitter: boolean;
  onConnecte: (reponse: ObjetJson) => void;
  onQuitter: () => void;
}

const TITRES: Record<Etape, string> = {
  invitation: 'Rejoindre mon équipe',
  attente: "En attente d'accord du patron",
  connexion: 'Connexion collaborateur',
};
const chiffres = (t: string, n = 6) => t.replace(/\D+/g, '').slice(0, n);
const texte = (v: unknown) => (typeof v === 'string' ? v : '');

export function EcranRejoindre({
  organisation,
  inviteParam,
  erreurInitiale,
  peutQuitter,
  onConnecte,
  onQuitter,
}: Props) {
  const [etape, setEtape] = useState<Etape>('invitation');
  const [code, setCode] = useState(chiffres(inviteParam));
  const [demande, setDemande] = useState<string | null>(null);
  const [nom, setNom] = useState('');
  const [orga, setOrga] = useState('');
  const [identifiant, setIdentifiant] = useState('');
  const [sel, setSel] = useState('');
  const [aMotDePasse, setAMotDePasse] = useState(true);
  const [premierAcces, setPremierAcces] = useState(false);
  const [codeAccepte, setCodeAccepte] = useState('');
  const [pin, setPin] = useState('');
  const [motDePasse, setMotDePasse] = useState('');
  const [nouveauMdp, setNouveauMdp] = useState('');
  const [confirmMdp, setConfirmMdp] = useState('');
  const [nouveauPin, setNouveauPin] = useState('');
  const [confirmPin, setConfirmPin] = useState('');
  const [erreur, setErreur] = useState(erreurInitiale ?? '');
  const [info, setInfo] = useState('');
  const [occupe, setOccupe] = useState(false);
  const surConnecte = useRef(onConnecte);
  surConnecte.current = onConnecte;

  const connecte = (r: ObjetJson) => {
    if (typeof r.token === 'string' && r.compte && typeof r.compte === 'object') surConnecte.current(r);
  };

  const rejoindre = async (saisie: string) => {
    setErreur('');
    setInfo('');
    if (!/^\d{6}$/.test(analyserInvitation(saisie).code)) {
      setErreur('Tapez le code à 6 chiffres ou collez le lien du code carré affiché chez le patron.');
      return;
    }
    setOccupe(true);
    try {
      const r = await rejoindreEquipe(saisie, libelleAppareil());
      if (r.ok === false) {
        setErreur(texte(r.erreur) || 'Code à 6 chiffres refusé : vérifiez le code affiché chez le patron.');
      } else if (r.attente_approbation && typeof r.demande_id === 'string') {
        setDemande(r.demande_id);
        setNom(texte(r.nom_complet) || texte(r.identifiant));
        setOrga(texte(r.structure_nom));
        setInfo("Demande envoyée. Demandez au patron d'appuyer sur Accepter sur son écran.");
        setEtape('attente');
      } else if (!r.identifiant || !r.sel_hex) {
        setErreur(texte(r.erreur) || "Code d'invitation refusé par le poste patron.");
      } else {
        const n = texte(r.nom_complet) || texte(r.identifiant);
        setIdentifiant(texte(r.identifiant));
        setNom(n);
        setSel(texte(r.sel_hex));
        setAMotDePasse(r.a_mot_de_passe === true);
        setPremierAcces(r.premier_acces === true);
        setCodeAccepte(analyserInvitation(saisie).code);
        setInfo(
          r.premier_acces === true
            ? `Invitation validée pour ${n}. Personnalisez maintenant votre mot de passe et votre code secret.`
            : `Invitation validée pour ${n}. Saisissez vos accès.`,
        );
        setEtape('connexion');
      }
    } catch {
      setErreur(
        'Aucun poste patron trouvé : connectez-vous au même Wi-Fi ou au partage de connexion du patron puis réessayez.',
      );
    } finally {
      setOccupe(false);
    }
  };

  // While waiting: the principal is asked at once, then every 1.2 s; a late answer is ignored.
  useEffect(() => {
    if (etape !== 'attente' || !demande) return;
    let actif = true;
    const demander = async () => {
      try {
        const r = await statutDemande(demande);
        if (!actif) return;
        if (r.ok && r.statut === 'acceptee') connecte(r);
        else if (r.statut === 'refusee' || (r.ok === false && r.statut !== 'en_attente')) {
          setDemande(null);
          setEtape('invitation');
          setInfo('');
          setErreur(texte(r.erreur) || 'Le patron a refusé cette demande : rapprochez-vous de lui si besoin.');
        }
      } catch {
        /* the network dropped: polling goes on */
      }
    };
    void demander();
    const minuterie = setInterval(() => void demander(), 1200);
    return () => {
      actif = false;
      clearInterval(minuterie);
    };
  }, [etape, demande]);

  const seConnecter = async () => {
    const id = identifiant.trim().toLowerCase();
    setErreur('');
    if (!id) return setErreur('Saisissez votre identifiant collaborateur.');
    if (!/^\d{6}$/.test(pin)) return setErreur('Saisissez votre code PIN à 6 chiffres.');
    setOccupe(true);
    try {
      let selHex = sel;
      let avecMdp = aMotDePasse;
      let premier = premierAcces;
      if (!selHex) {
        const r = await lireSel(id);
        if (!r.ok || !r.sel_hex)
          return setErreur(texte(r.erreur) || 'Compte collaborateur introuvable sur le poste patron.');
        selHex = texte(r.sel_hex);
        avecMdp = r.a_mot_de_passe === true;
        premier = r.premier_acces === true;
        setSel(selHex);
        setAMotDePasse(avecMdp);
        setPremierAcces(premier);
        if (premier && (!nouveauMdp || !nouveauPin)) {
          return setErreur(
            'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.',
          );
        }
      }
      if (avecMdp && !motDePasse) return setErreur('Saisissez votre mot de passe.');
      if (premier) {
        if (nouveauMdp.length < 6)
          return setErreur('Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.');
        if (confirmMdp !== nouveauMdp) return setErreur('La confirmation du nouveau mot de passe ne correspond pas.');
        if (avecMdp && nouveauMdp === motDePasse)
          return setErreur('Choisissez un mot de passe différent du mot de passe initial.');
        if (!/^\d{6}$/.test(nouveauPin))
          return setErreur('Votre nouveau PIN personnel doit comporter exactement 6 chiffres.');
        if (confirmPin !== nouveauPin) return setErreur('La confirmation du nouveau PIN ne correspond pas.');
        if (nouveauPin === pin) return setErreur('Choisissez un PIN personnel différent du PIN initial.');
      }
      const r = await connecterCollaborateur({
        identifiant: id,
        selHex,
        pin,
        motDePasse: avecMdp ? motDePasse : '',
        codeInvite: codeAccepte,
        nouveauPin: premier ? nouveauPin : '',
        nouveauMotDePasse: premier ? nouveauMdp : '',
        appareil: libelleAppareil(),
      });
      if (!r.ok || !r.token || !r.compte) return setErreur(texte(r.erreur) || 'Connexion refusée par le poste patron.');
      connecte(r);
    } catch {
      setErreur('Impossible de joindre le poste patron : vérifiez que vous êtes sur le même Wi-Fi puis réessayez.');
    } finally {
      setOccupe(false);
    }
  };

  const onglet = (vers: 'code' | 'directe') => {
    setDemande(null);
    setErreur('');
    if (vers === 'code') return setEtape('invitation');
    setSel('');
    setCodeAccepte('');
    setPremierAcces(false);
    setAMotDePasse(true);
    setEtape('connexion');
  };

  const mot = (libelle: string, valeur: string, changer: (v: string) => void, auto = 'current-password') => (
    <Champ libelle={libelle} largeur="100%">
      {(id) => (
        <input
          id={id}
          className="v-saisie"
          type="password"
          autoComplete={auto}
          value={valeur}
          onChange={(e) => changer(e.target.value)}
        />
      )}
    </Champ>
  );
  const pinChamp = (libelle: string, valeur: string, changer: (v: string) => void) => (
    <Champ libelle={libelle} largeur="100%">
      {(id) => (
        <input
          id={id}
          className="v-saisie v-saisie--pin"
          type="password"
          inputMode="numeric"
          autoComplete="off"
          placeholder="••••••"
          value={valeur}
          onChange={(e) => changer(chiffres(e.target.value))}
        />
      )}
    </Champ>
  );

  return (
    <main className="v-centre">
      <section className="v-carte s2-carte" aria-labelledby="rejoindre-titre">
        <div className="s2-icones" aria-hidden="true">
          <img src="icones/application.svg" alt="" width={40} height={40} />
          <Icone nom="equipe" taille={32} />
        </div>
        <h2 id="rejoindre-titre">{TITRES[etape]}</h2>
        <p className="v-doux s2-orga">
          {produit.nom} · {orga || organisation || 'Même Wi-Fi ou partage de connexion'}
        </p>
        <div className="s2-onglets" role="tablist" aria-label="Manière de rejoindre">
          <button
            type="button"
            role="tab"
            aria-selected={etape !== 'connexion'}
            className="s2-onglet"
            onClick={() => onglet('code')}
          >
            Code 6 chiffres
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={etape === 'connexion'}
            className="s2-onglet"
            onClick={() => onglet('directe')}
          >
            Connexion directe
          </button>
        </div>
        {info && (
          <p className="v-message v-message--info" role="status">
            {info}
          </p>
        )}
        {erreur && (
          <p className="v-message v-message--erreur" role="alert">
            {erreur}
          </p>
        )}

        {etape === 'invitation' && (
          <form
            className="s2-form"
            onSubmit={(e) => {
              e.preventDefault();
              void rejoindre(code);
            }}
          >
            <p>
              Connectez-vous au même Wi-Fi ou au partage de connexion du patron, puis scannez son QR Code ou tapez les 6
              chiffres affichés sur son écran.
            </p>
            <Champ libelle="Code à 6 chiffres (valable 15 minutes) *" largeur="100%">
              {(id) => (
                <input
                  id={id}
                  className="v-saisie v-saisie--pin"
                  inputMode="numeric"
                  autoComplete="one-time-code"
                  placeholder="000000"
                  value={code}
                  onChange={(e) => {
                    const v = e.target.value;
                    // A pasted link is read at once and submitted whole.
                    if (/invite=/i.test(v)) {
                      setCode(analyserInvitation(v).code);
                      void rejoindre(v);
                    } else setCode(chiffres(v));
                  }}
                />
              )}
            </Champ>
            <Bouton type="submit" variante="primaire" icone="equipe" pleineLargeur disabled={occupe}>
              {occupe ? 'Recherche automatique du poste patron...' : 'Rejoindre mon équipe'}
            </Bouton>
          </form>
        )}

        {etape === 'attente' && (
          <div className="s2-form">
            <p>
              {nom ? `${nom}, regardez` : 'Regardez'} l'écran du patron et demandez-lui de toucher{' '}
              <strong>Accepter</strong>.
            </p>
            <Bouton
              pleineLargeur
              onClick={() => {
                setDemande(null);
                setEtape('invitation');
              }}
            >
              Annuler la demande
            </Bouton>
          </div>
        )}

        {etape === 'connexion' && (
          <form
            className="s2-form"
            onSubmit={(e) => {
              e.preventDefault();
              void seConnecter();
            }}
          >
            <Champ libelle="Identifiant collaborateur *" largeur="100%">
              {(id) => (
                <input
                  id={id}
                  className="v-saisie"
                  autoComplete="username"
                  readOnly={codeAccepte !== ''}
                  value={identifiant}
                  onChange={(e) => {
                    setIdentifiant(e.target.value);
                    setSel('');
                  }}
                />
              )}
            </Champ>
            {aMotDePasse &&
              mot(
                premierAcces ? 'Mot de passe initial (remis par le patron) *' : 'Mot de passe personnel *',
                motDePasse,
                setMotDePasse,
              )}
            {pinChamp(
              premierAcces ? 'Code PIN initial à 6 chiffres *' : 'Code PIN personnel à 6 chiffres *',
              pin,
              setPin,
            )}
            {premierAcces && (
              <fieldset className="s2-premier">
                <legend>Premier accès — Personnalisation obligatoire</legend>
                {mot('Nouveau mot de passe personnel (6+ car.) *', nouveauMdp, setNouveauMdp, 'new-password')}
                {mot('Confirmer le nouveau mot de passe *', confirmMdp, setConfirmMdp, 'new-password')}
                {pinChamp('Nouveau PIN (6 chiffres) *', nouveauPin, setNouveauPin)}
                {pinChamp('Confirmer le nouveau PIN *', confirmPin, setConfirmPin)}
              </fieldset>
            )}
            <Bouton type="submit" variante="primaire" pleineLargeur disabled={occupe}>
              {occupe
                ? 'Authentification sécurisée...'
                : premierAcces
                  ? "Enregistrer mes accès et ouvrir l'application"
                  : "Se connecter à l'équipe"}
            </Bouton>
          </form>
        )}

        {peutQuitter && (
          <Bouton variante="discret" pleineLargeur onClick={onQuitter}>
            Utiliser cet appareil comme poste patron indépendant
          </Bouton>
        )}
      </section>
    </main>
  );
}
